// A Qt Core program that only starts: the floor of any Qt program's start, the peer of skyloom-cli's
// shortest commands in the benchmarks.
#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  return 0;
}
