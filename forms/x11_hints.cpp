// The small windows' hints for an X window manager, written with xcb on Qt's own connection.
#include "forms/x11_hints.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fifteen {

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : reply->atom;
}

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kMotifFunctionsGiven = 1u << 0;
constexpr std::uint32_t kMotifMoveOnly = 1u << 2;

// Qt leaves the functions open to all when a window shows none of the title-bar buttons; the
// decorations Qt chose stay as they are.
void AllowMoveOnly(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t hints = Atom(connection, "_MOTIF_WM_HINTS");
  if (hints == XCB_ATOM_NONE) {
    return;
  }
  std::array<std::uint32_t, 5> values{};
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, hints, hints, 0, 5), nullptr));
  if (reply != nullptr && reply->format == 32 && reply->type == hints) {
    const auto length =
        std::min<std::size_t>(values.size(), static_cast<std::size_t>(reply->value_len));
    std::memcpy(values.data(), xcb_get_property_value(reply.get()), length * sizeof(std::uint32_t));
  }
  values[0] |= kMotifFunctionsGiven;
  values[1] = kMotifMoveOnly;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hints, hints, 32,
                      static_cast<std::uint32_t>(values.size()), values.data());
}

// A window manager reads _NET_WM_STATE as the window is mapped, and drops it when the window is
// withdrawn, so it is set again before each mapping; Qt adds its own states to what it finds.
void SkipTaskBar(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) {
    return;
  }
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    for (std::uint32_t i = 0; i < reply->value_len; ++i) {
      if (atoms[i] == skip) {
        return;
      }
    }
  }
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &skip);
}

// The show event comes after the native window exists and before Qt maps it.
class BeforeMapping : public QObject {
 public:
  BeforeMapping(QWidget& window, xcb_connection_t* connection)
      : QObject(&window), connection_(connection) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) {
      const auto window = static_cast<xcb_window_t>(static_cast<QWidget*>(watched)->winId());
      AllowMoveOnly(connection_, window);
      SkipTaskBar(connection_, window);
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
};

}  // namespace

void MarkSmallWindowForX11(QWidget& window) {
  const auto* x11 =
      qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  new BeforeMapping(window, x11->connection());
}

}  // namespace fifteen
