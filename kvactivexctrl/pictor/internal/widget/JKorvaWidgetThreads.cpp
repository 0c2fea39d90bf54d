// JKorvaWidgetThreads.cpp - the overlay polling thread and the end-of-file thread.
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidgetThreads.h"

#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/user/messages.h"

// Runs two helper threads for the widget: one shows the overlay again whenever its placement
// changes, the other turns the end-of-file flag into a window message. Both destructors only join,
// so m_polling must be cleared and the end-of-file flag set beforehand, or the join does not
// return.
JKorvaWidget::JPollingThread::JPollingThread(JKorvaWidget* widget) : JThread(""), m_widget(widget) {
  m_widget->m_polling = true;
  start(THREAD_PRIORITY_HIGHEST);
}

JKorvaWidget::JPollingThread::~JPollingThread() { join(); }

void JKorvaWidget::JPollingThread::run() {
  while (m_widget->m_polling) {
    // A hidden overlay is not measured; with nothing to do the thread sleeps 10 ms.
    if (!m_widget->overlayHidden() && m_widget->UpdatePlacement() != 0) {
      m_widget->reshowOverlay();
      m_widget->m_relayoutPending = false;
    } else {
      Sleep(10);
    }
  }
}

JKorvaWidget::JWaitForEOFThread::JWaitForEOFThread(JKorvaWidget* widget) : JThread(""), m_widget(widget) { start(0); }

JKorvaWidget::JWaitForEOFThread::~JWaitForEOFThread() { join(); }

void JKorvaWidget::JWaitForEOFThread::run() {
  JFlag* flag = m_widget->m_eofFlag;
  flag->wait();
  bool armed = true;
  // The exchange lets one party alone disarm the watch: if m_eofArmed is already false, no message
  // is posted.
  if (m_widget->m_eofArmed.compare_exchange_strong(armed, false))
    PostMessageA(m_widget->m_eofWindow, WM_USER + 8, 0, reinterpret_cast<LPARAM>(flag));
}
