// ConnectionDialog.h - dialog 103 of the connection control: its template (items in tab order,
// positions in dialog units) and the state of its items while the dialog exists.
//
// The platform offers windows and messages but no dialog manager, so the dialog is this model:
// each item of the template keeps its text, its check state and whether it is enabled; the
// control's window stands for the dialog window and receives the items' WM_COMMAND
// notifications. An automatic check box toggles when it is clicked while enabled.
//
// Thread safety: the control's apartment thread only.
#pragma once

#include <array>
#include <string>

#include "platform/user/usertypes.h"

enum class DialogItemKind { Edit, GroupBox, AutoCheckBox, PushButton };

struct DialogItemTemplate {
  int id;  // -1 for the static group boxes
  DialogItemKind kind;
  const char16_t* text;
  short x, y, width, height;
};

inline constexpr int kServerField = 201;
inline constexpr int kPortField = 211;
inline constexpr int kTimeOutField = 214;
inline constexpr int kBlockingBox = 205;
inline constexpr int kStatusField = 217;
inline constexpr int kUpdateButton = 218;
inline constexpr int kConnectButton = 220;
inline constexpr int kDisconnectButton = 221;

inline constexpr std::array<DialogItemTemplate, 12> kConnectionDialogItems = {{
    {kServerField, DialogItemKind::Edit, u"", 10, 10, 90, 16},
    {-1, DialogItemKind::GroupBox, u"Server", 5, 0, 100, 30},
    {kPortField, DialogItemKind::Edit, u"", 10, 45, 90, 16},
    {-1, DialogItemKind::GroupBox, u"Port", 5, 35, 100, 30},
    {kTimeOutField, DialogItemKind::Edit, u"", 10, 80, 90, 16},
    {-1, DialogItemKind::GroupBox, u"TimeOut", 5, 70, 100, 30},
    {kBlockingBox, DialogItemKind::AutoCheckBox, u"Connect in Blocking mode", 5, 140, 100, 19},
    {kStatusField, DialogItemKind::Edit, u"", 10, 115, 55, 16},
    {kUpdateButton, DialogItemKind::PushButton, u"Update", 70, 115, 30, 15},
    {-1, DialogItemKind::GroupBox, u"Connection Status", 5, 105, 100, 30},
    {kConnectButton, DialogItemKind::PushButton, u"Connect", 5, 160, 45, 15},
    {kDisconnectButton, DialogItemKind::PushButton, u"Disconnect", 60, 160, 45, 15},
}};

class ConnectionDialog {
 public:
  // The dialog's size in pixels: 111 x 181 dialog units in the 8-point font's base units.
  static SIZE pixelSize();

  // Every item with its template text, enabled, unchecked.
  ConnectionDialog();

  // Unknown ids (and -1) are ignored by the setters and read as empty, unchecked and disabled.
  void setText(int id, std::u16string text);
  std::u16string text(int id) const;
  void setChecked(int id, bool checked);
  bool checked(int id) const;
  void setEnabled(int id, bool enabled);
  bool enabled(int id) const;
  // A click on item `id`: an enabled automatic check box toggles. Whether the item is an enabled
  // push button or check box, whose owner then handles the click.
  bool click(int id);

 private:
  struct Item {
    std::u16string text;
    bool checked = false;
    bool enabled = true;
  };
  Item* find(int id);
  const Item* find(int id) const;

  std::array<Item, kConnectionDialogItems.size()> items;
};
