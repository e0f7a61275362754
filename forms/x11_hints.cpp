// The small windows' hints for an X window manager, written with xcb on Qt's own connection.
#include "forms/x11_hints.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  const std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> reply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
  return reply == nullptr ? xcb_window_t{XCB_WINDOW_NONE} : reply->root;
}

// A window manager reads _NET_WM_STATE as the window is mapped, and drops it when the window is
// withdrawn (some do not), so it is written again before each mapping; Qt adds its own states to
// what it finds.
void WriteSkipTaskBar(xcb_connection_t* connection, xcb_window_t window, bool skip) {
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t entry = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || entry == XCB_ATOM_NONE) {
    return;
  }
  std::vector<xcb_atom_t> states;
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    states.assign(atoms, atoms + reply->value_len);
  }
  std::erase(states, entry);
  if (skip) {
    states.push_back(entry);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
}

// A mapped window's states belong to the window manager: it is asked, as EWMH says.
void AskSkipTaskBar(xcb_connection_t* connection, xcb_window_t window, bool skip) {
  const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
  const xcb_atom_t entry = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  const xcb_window_t root = RootOf(connection, window);
  if (state == XCB_ATOM_NONE || entry == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
    return;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = state;
  message.data.data32[0] = skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  message.data.data32[1] = entry;
  message.data.data32[3] = 1;  // asked by the program itself
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
}

// The name the running window manager gives itself (EWMH's _NET_SUPPORTING_WM_CHECK), or "".
std::string WindowManagerName(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_window_t root = RootOf(connection, window);
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t name = Atom(connection, "_NET_WM_NAME");
  const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
  if (root == XCB_WINDOW_NONE || check == XCB_ATOM_NONE || name == XCB_ATOM_NONE) {
    return {};
  }
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> supporting(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
  if (supporting == nullptr || supporting->format != 32 || supporting->value_len != 1) {
    return {};
  }
  const xcb_window_t wm =
      *static_cast<const xcb_window_t*>(xcb_get_property_value(supporting.get()));
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, wm, name, utf8, 0, 64), nullptr));
  if (reply == nullptr || reply->format != 8) {
    return {};
  }
  return {static_cast<const char*>(xcb_get_property_value(reply.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// Whether the window manager offers a minimise whatever the hints say, and minimises a dialog
// together with the window it is transient for: openbox does both, on purpose.
bool MinimisesWithTheOwner(xcb_connection_t* connection, xcb_window_t window) {
  return WindowManagerName(connection, window) == "Openbox";
}

// Transient for the whole group of the game's windows (WM_TRANSIENT_FOR naming the root window,
// as ICCCM and EWMH allow) rather than for the main window alone: openbox still keeps it in
// front of the main window, but then minimises it alone, and the main window, with the menus
// that bring it back, stays on the screen. Only there: the window managers that honour the
// move-only hint offer no minimise, and stack a dialog best when it names its owner. Qt writes the
// property as it maps the window, so this comes once the window is mapped.
void MakeTransientForGroup(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_window_t root = RootOf(connection, window);
  if (root == XCB_WINDOW_NONE) {
    return;
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                      XCB_ATOM_WINDOW, 32, 1, &root);
  xcb_flush(connection);
}

// Watches a small window and the window it belongs to. The show event comes after the native
// window exists and before Qt maps it.
class SmallWindowHints : public QObject {
 public:
  SmallWindowHints(QWidget& window, xcb_connection_t* connection)
      : QObject(&window), window_(window), connection_(connection) {
    window.installEventFilter(this);
    owner_ = window.parentWidget() == nullptr ? nullptr : window.parentWidget()->window();
    if (owner_ != nullptr) {
      owner_->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &window_ && type == QEvent::Show) {
      const auto id = static_cast<xcb_window_t>(window_.winId());
      AllowMoveOnly(connection_, id);
      WriteSkipTaskBar(connection_, id, OwnerShown());
      if (OwnedByTheMainWindow() && window_.windowHandle() != nullptr &&
          MinimisesWithTheOwner(connection_, id)) {
        transientPending_ = true;
        if (!watchingHandle_) {
          watchingHandle_ = true;
          window_.windowHandle()->installEventFilter(this);
        }
      }
    } else if (watched == window_.windowHandle() && type == QEvent::Expose && transientPending_) {
      // Mapped by now, with what Qt wrote as it mapped the window.
      transientPending_ = false;
      MakeTransientForGroup(connection_, static_cast<xcb_window_t>(window_.winId()));
    } else if (watched == owner_ && (type == QEvent::Show || type == QEvent::Hide) &&
               window_.isVisible()) {
      // While the main window is hidden (the name entry is open), the window open on the screen
      // is the game's task-bar entry, the one thing a desktop offers to give a minimised window
      // back; once the main window is back, that is its own entry again.
      AskSkipTaskBar(connection_, static_cast<xcb_window_t>(window_.winId()), type == QEvent::Show);
    }
    return false;
  }

 private:
  bool OwnerShown() const { return owner_ == nullptr || owner_->isVisible(); }
  // The clearing question belongs to «Чемпионы», itself a small window: it stays that window's.
  bool OwnedByTheMainWindow() const {
    return owner_ != nullptr && owner_->parentWidget() == nullptr;
  }

  QWidget& window_;
  QWidget* owner_ = nullptr;
  xcb_connection_t* connection_;
  bool transientPending_ = false;
  bool watchingHandle_ = false;
};

}  // namespace

void MarkSmallWindowForX11(QWidget& window) {
  const auto* x11 =
      qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  new SmallWindowHints(window, x11->connection());
}

}  // namespace fifteen
