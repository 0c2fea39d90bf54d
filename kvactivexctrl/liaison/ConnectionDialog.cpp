// ConnectionDialog.cpp - the item states of dialog 103.
#include "kvactivexctrl/liaison/ConnectionDialog.h"

namespace {

// The base units of the dialog's 8-point font: average character width and height in pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
constexpr int kDialogWidthUnits = 111;
constexpr int kDialogHeightUnits = 181;

}  // namespace

// A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the base
// height. Multiplying before dividing loses only the final fraction: 111 * 6 / 4 gives 166 and 181
// * 13 / 8 gives 294.
SIZE ConnectionDialog::pixelSize() { return {kDialogWidthUnits * kBaseUnitX / 4, kDialogHeightUnits * kBaseUnitY / 8}; }

ConnectionDialog::ConnectionDialog() {
  // State and template are paired by index alone, and find relies on the same pairing.
  for (size_t i = 0; i < items.size(); ++i) items[i].text = kConnectionDialogItems[i].text;
}

ConnectionDialog::Item* ConnectionDialog::find(int id) {
  return const_cast<Item*>(static_cast<const ConnectionDialog*>(this)->find(id));
}

const ConnectionDialog::Item* ConnectionDialog::find(int id) const {
  // The id -1 is shared by the four group boxes, so it cannot pick out one item.
  if (id == -1) return nullptr;
  for (size_t i = 0; i < items.size(); ++i)
    if (kConnectionDialogItems[i].id == id) return &items[i];
  return nullptr;
}

void ConnectionDialog::setText(int id, std::u16string text) {
  if (Item* item = find(id)) item->text = std::move(text);
}

std::u16string ConnectionDialog::text(int id) const {
  const Item* item = find(id);
  return item != nullptr ? item->text : std::u16string();
}

void ConnectionDialog::setChecked(int id, bool checked) {
  if (Item* item = find(id)) item->checked = checked;
}

bool ConnectionDialog::checked(int id) const {
  const Item* item = find(id);
  return item != nullptr && item->checked;
}

void ConnectionDialog::setEnabled(int id, bool enabled) {
  if (Item* item = find(id)) item->enabled = enabled;
}

bool ConnectionDialog::enabled(int id) const {
  const Item* item = find(id);
  return item != nullptr && item->enabled;
}

bool ConnectionDialog::click(int id) {
  Item* item = find(id);
  if (item == nullptr || !item->enabled) return false;
  for (const DialogItemTemplate& entry : kConnectionDialogItems) {
    // The check box is toggled before the return, so the owner already reads the new state when it
    // handles the click. An edit field ends here with false.
    if (entry.id != id) continue;
    if (entry.kind == DialogItemKind::AutoCheckBox) item->checked = !item->checked;
    return entry.kind == DialogItemKind::AutoCheckBox || entry.kind == DialogItemKind::PushButton;
  }
  return false;
}
