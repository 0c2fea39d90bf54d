// KVMMChannelManagerLinks.cpp - the scheduler's link events: an item's sources coming up and
// going down move it between its main, backup and fallback sources and the idle picture.
#include <new>

#include "surveillance/KVService/KVMonitorManager/KVMMActivationContext.h"
#include "surveillance/KVService/KVMonitorManager/KVMMChannelManager.h"

// Turns queued link messages into moves of the current item between its sources. The scheduler
// calls handleLink with its lock held, and the message carries the activation context that
// openItemSource handed to the source when opening it. A source that comes up is put on the output
// and the sources ranked below it are closed; when the item's current source fails, the next one
// in rank is prepared and opened. Events can arrive after the cycle has moved on, so both handlers
// first compare the item with the current one.
void KVMMChannelManager::handleLink(const SchedulerMessage& message) {
  const auto* context = reinterpret_cast<const KVMMActivationContext*>(message.value);
  if (context == nullptr || context->item == nullptr || context->source == nullptr) return;
  // A copy: closing the source frees the context.
  const KVMMActivationContext about = *context;
  if (message.type == SchedulerMessage::LINK_UP)
    linkUpEvent(about);
  else if (message.type == SchedulerMessage::LINK_DOWN)
    linkDownEvent(about);
}

// The context belongs to the source once the source holds it. Comparing getOpenContext with the
// new pointer shows whether that happened, so a context that was not taken is freed here and one
// that was taken is left to whoever closes the source.
void KVMMChannelManager::openItemSource(KVMMCycle::cycleSource& item, KVMMSource& source, bool connectNow) {
  auto* context = new (std::nothrow) KVMMActivationContext{&item, &source, source};
  try {
    source.open(this, context, true, connectNow);
  } catch (...) {
    // An open that throws may already have stored the context; deleting it then would leave the
    // source with a dangling pointer.
    if (source.getOpenContext() != context) delete context;
    throw;
  }
  if (source.getOpenContext() != context) delete context;  // already open, or not opened
}

// Needs a loaded cycle. When previous and current are the same item nothing is closed, because
// that would cut the picture being shown.
void KVMMChannelManager::closePreviousItem() {
  KVMMCycle::cycleSource* previous = current->previousItem();
  if (previous == nullptr || previous == current->currentItem()) return;
  closeSource(previous->main, false);
  closeSource(previous->backup, false);
  closeSource(previous->fallback, false);
  closeDynamicSource(previous->dynOsd);
}

void KVMMChannelManager::linkUpEvent(const KVMMActivationContext& about) {
  KVMMCycle::cycleSource& item = *about.item;
  if (current == nullptr || &item != current->currentItem()) {
    // The cycle has left this item, so the late connection is closed instead of being kept open
    // unseen.
    closeSource(*about.source, true);
    return;
  }
  const bool overlap = current->getMode() == KVMMCycle::kOverlap;
  const auto showInstead = [&](const KVMMSource& shown, const char* label) {
    output->watch(shown, label);
    // In overlap mode the previous item stays open until the new one has a picture. The dynamic
    // text is detached before that item's sources are closed.
    if (!overlap) return;
    dynOsd->setSource(nullptr, 0);
    closePreviousItem();
  };
  if (about.source == &item.dynOsd) {
    dynOsd->setSource(item.dynOsd.stream(), static_cast<uint32_t>(item.dynOsd.getThreshold()));
    links.removeAboutSource(&item.dynOsd, true);
  } else {
    if (about.source == &item.main) {
      item.setConnectionStatus(3);
      showInstead(item.main, "");
      item.selectMain();
      closeSource(item.backup, true);
      closeSource(item.fallback, true);
      links.removeAboutSource(&item.main, true);
    } else if (about.source == &item.backup) {
      item.setConnectionStatus(5);
      showInstead(item.backup, item.main.getName());
      item.switchToBackup(this, videoFormat());
      closeSource(item.fallback, true);
      links.removeAboutSource(&item.fallback, false);
    } else if (about.source == &item.fallback) {
      item.setConnectionStatus(7);
      showInstead(item.fallback, item.backup.getName());
      item.switchToFallback(this, videoFormat());
    } else {
      return;
    }
    // The dynamic text is opened once a picture source is up; its own link-up takes the other
    // branch and so does not open it again.
    if (item.hasDynOsd()) openItemSource(item, item.dynOsd, false);
  }
  if (osdBoard) refreshOsd();
}

void KVMMChannelManager::linkDownEvent(const KVMMActivationContext& about) {
  if (current == nullptr || about.item != current->currentItem()) return;
  KVMMCycle::cycleSource& item = *about.item;
  if (about.source == &item.main) {
    // The item already runs on its backup or fallback, so losing the main changes no source and
    // the current one stays on the output.
    if (!item.isOnMain()) {
      output->watch(item.currentSource(), "");
      if (osdBoard && item.isOnBackup() && item.backup.description().type() == SharedCam::kSoft) {
        output->setLabel(item.main.getName());
        refreshOsd();
      }
      return;
    }
    // The dynamic text goes down with its picture; the link-up of the next source opens it again.
    closeDynamicSource(item.dynOsd);
    item.setConnectionStatus(4);
    item.switchToBackup(this, videoFormat());
    openItemSource(item, item.backup, true);
  } else if (about.source == &item.backup) {
    // A backup that fails while the main or the fallback is current has no effect on what is
    // shown.
    if (!item.isOnBackup()) return;
    closeDynamicSource(item.dynOsd);
    item.setConnectionStatus(6);
    item.switchToFallback(this, videoFormat());
    openItemSource(item, item.fallback, true);
  } else if (about.source == &item.fallback) {
    closeDynamicSource(item.dynOsd);
    item.setConnectionStatus(1);
    output->reset();
    // The previous item was kept for the moment this one had a picture; with the last source gone
    // that moment will not come.
    if (current->getMode() == KVMMCycle::kOverlap) closePreviousItem();
  } else if (about.source == &item.dynOsd) {
    dynOsd->setSource(nullptr, 0);
  }
}
