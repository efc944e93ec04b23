#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

#include "picture/formats/svg/svg_draw_count.h"
#include "tests/support/case_name.h"

namespace skyloom::picture {
namespace {

// Elements written one a token: "<name" opens one, with "id=..." or "use=..." after it, and "+N" for N
// bytes of attributes; ">" ends the element opened last; "text=N" is N bytes of character data;
// "names=ID*N" has the element opened last draw ID N times besides.
qint64 Count(const QString& tokens, qint64 most = 1'000'000) {
  SvgDrawCount count(most);
  QString id;
  QString use_of;
  qint64 bytes = 0;
  bool opening = false;
  const auto open = [&] {
    if (opening) count.StartElement(id, use_of, bytes);
    opening = false;
    id.clear();
    use_of.clear();
    bytes = 0;
  };
  for (const QString& token : tokens.split(u' ', Qt::SkipEmptyParts)) {
    if (token.startsWith(u"id=")) {
      id = token.mid(3);
    } else if (token.startsWith(u"use=")) {
      use_of = token.mid(4);
    } else if (token.startsWith(u"names=")) {
      // names=ID*N: the element opened last draws ID N times besides.
      open();
      const QStringList copies = token.mid(6).split(u'*');
      count.AddCopies(copies[0], copies[1].toLongLong());
    } else if (token.startsWith(u'+')) {
      bytes = token.mid(1).toLongLong();
    } else {
      open();
      if (token == u">") {
        count.EndElement();
      } else if (token.startsWith(u"text=")) {
        count.AddText(token.mid(5).toLongLong());
      } else {
        opening = true;
      }
    }
  }
  open();
  return count.Total();
}

struct CountCase {
  std::string name;
  QString tokens;
  qint64 units;
};
SKYLOOM_PRINT_CASE_BY_NAME(CountCase)

class SvgDrawCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(SvgDrawCountTest, CountsEveryCopyAsOftenAsItIsDrawn) { EXPECT_EQ(Count(GetParam().tokens), GetParam().units); }

INSTANTIATE_TEST_SUITE_P(
    Drawings, SvgDrawCountTest,
    ::testing::Values(
        CountCase{"PlainElements", "<svg <rect > <rect > >", 3},
        CountCase{"LongAttributesAndText", "<svg <path +640 > <text text=130 > >", 1 + 11 + 3},
        // The group, its two rectangles, the use and its copy of the three.
        CountCase{"UseOfAGroup", "<svg <g id=a <rect > <rect > > <use use=a > >", 1 + 3 + 1 + 3},
        CountCase{"UseBeforeWhatItNames", "<svg <use use=a > <g id=a <rect > > >", 1 + 1 + 2 + 2},
        CountCase{"UseOfNothing", "<svg <use use=missing > >", 2},
        // The costlier of the two elements named a.
        CountCase{"SameIdTwice", "<svg <g id=a > <g id=a <rect > <rect > > <use use=a > >", 1 + 1 + 3 + 1 + 3},
        CountCase{"SameIdTwiceCostlierFirst", "<svg <g id=a <rect > <rect > > <g id=a > <use use=a > >",
                  1 + 3 + 1 + 1 + 3},
        // Each use adds what it names once, however deep: 1 + 2 + 4 + 8 rectangles drawn.
        CountCase{"CopiesOfCopies",
                  "<svg <rect id=r > <g id=a <use use=r > <use use=r > > <g id=b <use use=a > <use use=a > > "
                  "<g id=c <use use=b > <use use=b > > >",
                  1 + 1 + (1 + 2 * 2) + (1 + 2 * (1 + 5)) + (1 + 2 * (1 + 13))},
        // The use that closes a cycle adds nothing: a holds a copy of b, whose copy of a is left out.
        CountCase{"Cycle", "<svg <g id=a <rect > <use use=b > > <g id=b <use use=a > > >", 1 + (3 + 2) + 2},
        CountCase{"UseOfItself", "<svg <g id=a <use use=a > > >", 3},
        // A marker of two elements at ten vertices of a path, named before it is defined.
        CountCase{"MarkerAtEveryVertex", "<svg <path names=m*10 > <marker id=m <circle > > >", 1 + (1 + 10 * 2) + 2},
        // A pattern whose rectangle is filled with a pattern of three elements, itself used twice.
        CountCase{"PatternOfPatterns",
                  "<svg <pattern id=p <rect > <rect > > <pattern id=q <rect names=p*1 > > <rect names=q*2 > >",
                  1 + 3 + (1 + (1 + 3)) + (1 + 2 * 5)},
        // A pattern filling a rectangle inside itself adds nothing for the cycle.
        CountCase{"PatternOfItself", "<svg <pattern id=p <rect names=p*1 > > >", 3}),
    testing::CaseName());

// A copy drawn larger than what it names was counted at counts as many times more: a path of 100 units
// in a group drawn at half size, copied at twice the size.
TEST(SvgDrawCountTest, CopyDrawnLargerCountsAsMuchMore) {
  SvgDrawCount count(1'000'000);
  count.StartElement({}, {}, 0);
  count.StartElement({}, {}, 0, 0, 1, 0.5);
  count.StartElement(u"p", {}, 0, 99, 0.5, 1);
  count.EndElement();
  count.EndElement();
  count.StartElement({}, u"p", 0, 0, 1, 2);
  count.EndElement();
  count.StartElement({}, u"p", 0, 0, 0.25, 1);
  count.EndElement();
  count.EndElement();
  // The document, the group, the path; the larger copy and four times the path; the smaller copy and the
  // path once.
  EXPECT_EQ(count.Total(), 1 + 1 + 100 + (1 + 4 * 100) + (1 + 100));
}

TEST(SvgDrawCountTest, StopsPastTheMost) {
  QString tokens = "<svg <rect id=g0 >";
  for (int level = 1; level <= 30; ++level) {
    tokens += QStringLiteral(" <g id=g%1").arg(level) +
              QStringLiteral(" <use use=g%1 >").arg(level - 1).repeated(10) + " >";
  }
  EXPECT_EQ(Count(tokens + " >", 1000), 1001);
  SvgDrawCount flat(3);
  for (int element = 0; element < 4; ++element) flat.StartElement({}, {}, 0);
  EXPECT_TRUE(flat.IsPastMost());
  EXPECT_GT(flat.Total(), 3);
}

}  // namespace
}  // namespace skyloom::picture
