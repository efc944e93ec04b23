// A small X11 client for the desktop tests: it does to a window of the program what a window
// manager, another window or a file manager does, and reports how the program answered.
//
//   x11_probe ping WINDOW [TIMEOUT_MS]
//       sends the window manager's _NET_WM_PING and prints the milliseconds until the answer;
//       exits 1 when none came within TIMEOUT_MS (default 5000).
//   x11_probe pixel WINDOW X Y
//       prints the colour shown at X, Y of the window as RRGGBB.
//   x11_probe region WINDOW X Y WIDTH HEIGHT
//       prints a digest of the colours shown in that part of the window, to compare with another.
//   x11_probe screenshot WINDOW FILE.png [--frame]
//       writes the window as a PNG picture, with --frame together with the frame the window manager
//       put around it.
//   x11_probe expose WINDOW X Y WIDTH HEIGHT [TIMEOUT_MS]
//       covers that part of the window with a window of another colour, takes it away again and
//       prints the milliseconds until the window has drawn the middle of the part as before;
//       exits 1 when it did not within TIMEOUT_MS (default 5000).
//   x11_probe drop WINDOW X Y (--text TEXT | URI...)
//       drags the URIs (or the text) onto X, Y of the window by the XDND protocol, as a file
//       manager does, and drops them; prints "accepted" or "refused" as the window's status said,
//       and "finished" once the window reports the drop done. Exits 1 when the window does not
//       take part in the protocol or does not answer.
//
// WINDOW is a window id as xdotool prints it. Exit status 2 is wrong usage or no display.

#include <xcb/xcb.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_screen_t* screen = nullptr;
};

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Own(Reply* reply) {
  return ReplyPointer<Reply>(reply, &std::free);
}

xcb_atom_t Atom(const Connection& connection, const char* name) {
  const auto reply = Own(xcb_intern_atom_reply(
      connection.xcb, xcb_intern_atom(connection.xcb, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The next event, or null once `deadline` has passed.
ReplyPointer<xcb_generic_event_t> NextEvent(const Connection& connection, Clock::time_point deadline) {
  while (true) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection.xcb)) return Own(event);
    if (xcb_connection_has_error(connection.xcb) != 0 || Clock::now() >= deadline) return Own<xcb_generic_event_t>(nullptr);
    timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

void SendClientMessage(const Connection& connection, xcb_window_t to, xcb_window_t about, xcb_atom_t type,
                       const std::uint32_t (&data)[5], std::uint32_t event_mask) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = about;
  message.type = type;
  for (int index = 0; index < 5; ++index) message.data.data32[index] = data[index];
  xcb_send_event(connection.xcb, 0, to, event_mask, reinterpret_cast<const char*>(&message));
  xcb_flush(connection.xcb);
}

// Where the point (x, y) of `window` lies on the screen, or nothing when the server cannot say.
ReplyPointer<xcb_translate_coordinates_reply_t> OnScreen(const Connection& connection, xcb_window_t window, int x,
                                                         int y) {
  return Own(xcb_translate_coordinates_reply(
      connection.xcb,
      xcb_translate_coordinates(connection.xcb, window, connection.screen->root, static_cast<std::int16_t>(x),
                                static_cast<std::int16_t>(y)),
      nullptr));
}

std::optional<std::uint32_t> PixelAt(const Connection& connection, xcb_window_t window, int x, int y) {
  const auto image = Own(xcb_get_image_reply(
      connection.xcb,
      xcb_get_image(connection.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), 1, 1, 0xFFFFFFFFu),
      nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < 4) return std::nullopt;
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
  return pixel & 0xFFFFFFu;
}

int Ping(const Connection& connection, xcb_window_t window, long timeout_ms) {
  const xcb_window_t root = connection.screen->root;
  // Clients answer to the root window with one of these masks or the other.
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection.xcb, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");
  // A stamp of our own, so that the window manager's pings are not taken for the answer.
  static const std::uint32_t stamp = 0x5C100000u + static_cast<std::uint32_t>(std::rand() % 0xFFFFF);
  const auto sent = Clock::now();
  SendClientMessage(connection, window, window, protocols, {ping, stamp, window, 0, 0}, XCB_EVENT_MASK_NO_EVENT);
  const auto deadline = sent + std::chrono::milliseconds(timeout_ms);
  while (auto event = NextEvent(connection, deadline)) {
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
    if (message->type == protocols && message->data.data32[0] == ping && message->data.data32[1] == stamp &&
        message->data.data32[2] == window) {
      std::printf("%ld\n", ElapsedMs(sent));
      return 0;
    }
  }
  std::printf("no answer within %ld ms\n", timeout_ms);
  return kExitFailed;
}

int Pixel(const Connection& connection, xcb_window_t window, int x, int y) {
  const auto pixel = PixelAt(connection, window, x, y);
  if (!pixel) {
    std::printf("cannot read the window's pixels\n");
    return kExitFailed;
  }
  std::printf("%06X\n", *pixel);
  return 0;
}

int Region(const Connection& connection, xcb_window_t window, int x, int y, int width, int height) {
  const auto image = Own(xcb_get_image_reply(
      connection.xcb,
      xcb_get_image(connection.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                    0xFFFFFFFFu),
      nullptr));
  if (!image) {
    std::printf("cannot read the window's pixels\n");
    return kExitFailed;
  }
  // FNV-1a over the colour bytes, the padding byte of each pixel left out.
  std::uint64_t digest = 0xCBF29CE484222325u;
  const std::uint8_t* bytes = xcb_get_image_data(image.get());
  const int length = xcb_get_image_data_length(image.get());
  for (int index = 0; index < length; ++index) {
    if (index % 4 == 3) continue;
    digest = (digest ^ bytes[index]) * 0x100000001B3u;
  }
  std::printf("%016llX\n", static_cast<unsigned long long>(digest));
  return 0;
}

// The window's frame: its ancestor that is a child of the root window.
xcb_window_t FrameOf(const Connection& connection, xcb_window_t window) {
  while (true) {
    const auto tree = Own(xcb_query_tree_reply(connection.xcb, xcb_query_tree(connection.xcb, window), nullptr));
    if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return window;
    window = tree->parent;
  }
}

void AppendBigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendChunk(std::string& png, const char* type, const std::string& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  AppendBigEndian(png, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

int Screenshot(const Connection& connection, xcb_window_t window, const char* path, bool with_frame) {
  const xcb_window_t frame = with_frame ? FrameOf(connection, window) : window;
  const auto geometry = Own(xcb_get_geometry_reply(connection.xcb, xcb_get_geometry(connection.xcb, frame), nullptr));
  if (!geometry) return kExitFailed;
  const int width = geometry->width, height = geometry->height;
  const auto image = Own(xcb_get_image_reply(
      connection.xcb,
      xcb_get_image(connection.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, frame, 0, 0, static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0xFFFFFFFFu),
      nullptr));
  if (!image || xcb_get_image_data_length(image.get()) < width * height * 4) {
    std::printf("cannot read the window's pixels\n");
    return kExitFailed;
  }
  // Rows of filter byte 0 and RGB, from the server's BGRX.
  const std::uint8_t* pixels = xcb_get_image_data(image.get());
  std::string rows;
  rows.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* pixel = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      rows.push_back(static_cast<char>(pixel[2]));
      rows.push_back(static_cast<char>(pixel[1]));
      rows.push_back(static_cast<char>(pixel[0]));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 9) != Z_OK) {
    return kExitFailed;
  }
  packed.resize(packed_size);
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", {});
  std::FILE* file = std::fopen(path, "wb");
  const bool written = file != nullptr && std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::printf("cannot write %s\n", path);
    return kExitFailed;
  }
  std::printf("%dx%d\n", width, height);
  return 0;
}

int Expose(const Connection& connection, xcb_window_t window, int x, int y, int width, int height, long timeout_ms) {
  const int middle_x = x + width / 2, middle_y = y + height / 2;
  const auto before = PixelAt(connection, window, middle_x, middle_y);
  if (!before) {
    std::printf("cannot read the window's pixels\n");
    return kExitFailed;
  }
  const auto place = OnScreen(connection, window, x, y);
  if (!place) return kExitFailed;

  // A colour the window does not show there.
  const std::uint32_t cover_colour = *before == 0xFF00FFu ? 0x00FF00u : 0xFF00FFu;
  const xcb_window_t cover = xcb_generate_id(connection.xcb);
  const std::uint32_t values[] = {cover_colour, 1, XCB_EVENT_MASK_EXPOSURE};
  xcb_create_window(connection.xcb, XCB_COPY_FROM_PARENT, cover, connection.screen->root, place->dst_x, place->dst_y,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_map_window(connection.xcb, cover);
  xcb_flush(connection.xcb);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool shown = false;
  while (auto event = NextEvent(connection, deadline)) {
    if ((event->response_type & 0x7F) == XCB_EXPOSE) {
      shown = true;
      break;
    }
  }
  if (!shown || PixelAt(connection, connection.screen->root, place->dst_x + width / 2, place->dst_y + height / 2) !=
                    cover_colour) {
    std::printf("the covering window did not show\n");
    return kExitFailed;
  }
  xcb_destroy_window(connection.xcb, cover);
  xcb_flush(connection.xcb);
  const auto uncovered = Clock::now();
  while (Clock::now() < uncovered + std::chrono::milliseconds(timeout_ms)) {
    if (PixelAt(connection, window, middle_x, middle_y) == before) {
      std::printf("%ld\n", ElapsedMs(uncovered));
      return 0;
    }
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
  }
  std::printf("not drawn again within %ld ms\n", timeout_ms);
  return kExitFailed;
}

struct DropData {
  std::vector<std::string> types;  // offered, in order
  std::string bytes;               // the same bytes for every type
};

// Answers a request for the dragged data, as the owner of XdndSelection.
void AnswerSelectionRequest(const Connection& connection, const xcb_selection_request_event_t& request,
                            const DropData& data) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = XCB_ATOM_NONE;
  for (const std::string& type : data.types) {
    if (Atom(connection, type.c_str()) != request.target) continue;
    const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    xcb_change_property(connection.xcb, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                        static_cast<std::uint32_t>(data.bytes.size()), data.bytes.data());
    notify.property = property;
    break;
  }
  xcb_send_event(connection.xcb, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
  xcb_flush(connection.xcb);
}

// Waits for the client message `type` sent to `source`, answering data requests meanwhile.
ReplyPointer<xcb_generic_event_t> AwaitMessage(const Connection& connection, xcb_atom_t type, const DropData& data,
                                               Clock::time_point deadline) {
  while (auto event = NextEvent(connection, deadline)) {
    const int kind = event->response_type & 0x7F;
    if (kind == XCB_SELECTION_REQUEST) {
      AnswerSelectionRequest(connection, *reinterpret_cast<const xcb_selection_request_event_t*>(event.get()), data);
    } else if (kind == XCB_CLIENT_MESSAGE &&
               reinterpret_cast<const xcb_client_message_event_t*>(event.get())->type == type) {
      return event;
    }
  }
  return Own<xcb_generic_event_t>(nullptr);
}

int Drop(const Connection& connection, xcb_window_t window, int x, int y, const DropData& data) {
  const auto aware = Own(xcb_get_property_reply(
      connection.xcb, xcb_get_property(connection.xcb, 0, window, Atom(connection, "XdndAware"), XCB_ATOM_ATOM, 0, 1),
      nullptr));
  if (!aware || xcb_get_property_value_length(aware.get()) < 4) {
    std::printf("the window takes no drops (no XdndAware)\n");
    return kExitFailed;
  }
  std::uint32_t version = *static_cast<const std::uint32_t*>(xcb_get_property_value(aware.get()));
  if (version > 5) version = 5;

  const xcb_window_t source = xcb_generate_id(connection.xcb);
  const std::uint32_t override_redirect = 1;
  xcb_create_window(connection.xcb, XCB_COPY_FROM_PARENT, source, connection.screen->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                    &override_redirect);
  const xcb_atom_t selection = Atom(connection, "XdndSelection");
  xcb_set_selection_owner(connection.xcb, source, selection, XCB_CURRENT_TIME);

  std::uint32_t types[3] = {XCB_ATOM_NONE, XCB_ATOM_NONE, XCB_ATOM_NONE};
  for (std::size_t index = 0; index < data.types.size() && index < 3; ++index) {
    types[index] = Atom(connection, data.types[index].c_str());
  }
  const auto place = OnScreen(connection, window, x, y);
  if (!place) return kExitFailed;
  const std::uint32_t root_position =
      (static_cast<std::uint32_t>(place->dst_x) << 16) | static_cast<std::uint32_t>(place->dst_y & 0xFFFF);
  const auto deadline = Clock::now() + std::chrono::seconds(10);

  SendClientMessage(connection, window, window, Atom(connection, "XdndEnter"),
                    {source, version << 24, types[0], types[1], types[2]}, XCB_EVENT_MASK_NO_EVENT);
  SendClientMessage(connection, window, window, Atom(connection, "XdndPosition"),
                    {source, 0, root_position, XCB_CURRENT_TIME, Atom(connection, "XdndActionCopy")},
                    XCB_EVENT_MASK_NO_EVENT);
  const auto status = AwaitMessage(connection, Atom(connection, "XdndStatus"), data, deadline);
  if (!status) {
    std::printf("no XdndStatus from the window\n");
    return kExitFailed;
  }
  const bool accepted = (reinterpret_cast<const xcb_client_message_event_t*>(status.get())->data.data32[1] & 1u) != 0;
  std::printf("%s\n", accepted ? "accepted" : "refused");
  if (!accepted) {
    SendClientMessage(connection, window, window, Atom(connection, "XdndLeave"), {source, 0, 0, 0, 0},
                      XCB_EVENT_MASK_NO_EVENT);
    return 0;
  }
  SendClientMessage(connection, window, window, Atom(connection, "XdndDrop"), {source, 0, XCB_CURRENT_TIME, 0, 0},
                    XCB_EVENT_MASK_NO_EVENT);
  if (!AwaitMessage(connection, Atom(connection, "XdndFinished"), data, deadline)) {
    std::printf("no XdndFinished from the window\n");
    return kExitFailed;
  }
  std::printf("finished\n");
  std::fflush(stdout);
  // Stays the owner of the data a little longer, should the window ask for it once more.
  AwaitMessage(connection, XCB_ATOM_NONE, data, Clock::now() + std::chrono::milliseconds(200));
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: x11_probe ping WINDOW [TIMEOUT_MS] | pixel WINDOW X Y | region WINDOW X Y WIDTH HEIGHT | screenshot WINDOW FILE.png [--frame] | expose WINDOW X Y WIDTH HEIGHT "
               "[TIMEOUT_MS] | drop WINDOW X Y (--text TEXT | URI...)\n");
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0));
  const auto number = [&](int index, long fallback) { return index < argc ? std::strtol(argv[index], nullptr, 10) : fallback; };

  int screen_number = 0;
  Connection connection;
  connection.xcb = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection.xcb) != 0) {
    std::fprintf(stderr, "x11_probe: cannot open the display\n");
    return kExitUsage;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.xcb));
  for (int index = 0; index < screen_number; ++index) xcb_screen_next(&screens);
  connection.screen = screens.data;

  int status = kExitUsage;
  if (command == "ping") {
    status = Ping(connection, window, number(3, 5000));
  } else if (command == "pixel" && argc == 5) {
    status = Pixel(connection, window, static_cast<int>(number(3, 0)), static_cast<int>(number(4, 0)));
  } else if (command == "region" && argc == 7) {
    status = Region(connection, window, static_cast<int>(number(3, 0)), static_cast<int>(number(4, 0)),
                    static_cast<int>(number(5, 1)), static_cast<int>(number(6, 1)));
  } else if (command == "screenshot" && (argc == 4 || (argc == 5 && std::string(argv[4]) == "--frame"))) {
    status = Screenshot(connection, window, argv[3], argc == 5);
  } else if (command == "expose" && argc >= 7) {
    status = Expose(connection, window, static_cast<int>(number(3, 0)), static_cast<int>(number(4, 0)),
                    static_cast<int>(number(5, 1)), static_cast<int>(number(6, 1)), number(7, 5000));
  } else if (command == "drop" && argc >= 6) {
    DropData data;
    if (std::string(argv[5]) == "--text" && argc == 7) {
      data.types = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
      data.bytes = argv[6];
    } else {
      data.types = {"text/uri-list"};
      for (int index = 5; index < argc; ++index) data.bytes += std::string(argv[index]) + "\r\n";
    }
    status = Drop(connection, window, static_cast<int>(number(3, 0)), static_cast<int>(number(4, 0)), data);
  } else {
    Usage();
  }
  xcb_disconnect(connection.xcb);
  return status;
}
