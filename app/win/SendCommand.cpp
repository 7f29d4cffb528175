// SEND: a dump file to the MIDI output.
#include <filesystem>
#include <utility>
#include <string>

#include "app/win/ControlPanel.h"
#include "status/AppCatalogue.h"
#include "framework/core/File.h"
#include "framework/win/FileDialog.h"
#include "framework/win/WinApp.h"
#include "midi/DumpFileFilter.h"
#include "midi/MidiCatalogue.h"
#include "platform/UserServices.h"
#include "platform/midi/MmSystem.h"
#include "res/ResourceIds.h"

namespace {

// The hourglass for as long as the send runs, however it ends.
class WaitCursor {
 public:
  WaitCursor() { vmx::Services().SetWaitCursor(true); }
  ~WaitCursor() { vmx::Services().SetWaitCursor(false); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// While a dump goes out (a 1 MiB dump takes over five minutes at the
// cable's pace) the panel keeps painting and answering the desktop, shows
// how far the send is, and takes no command: every button is disabled and
// the user's input is dropped until the send ends.
class LiveSend {
 public:
  LiveSend(CControlPanel& panel, std::uint64_t total) : m_panel(panel), m_total(total) {
    for (CWnd* b : Buttons()) m_enabled.push_back(b->EnableWindow(FALSE) == FALSE);
    panel.m_bSending = true;
    panel.m_midi.m_sendHooks.stops = [&panel] { return panel.m_nEndRequests; };
    midiSetDoneNotify(&vmx::win::WakeEventLoop);
    panel.m_midi.m_sendHooks.wait = [](const MIDIHDR& header) {
      vmx::win::WaitHandlingEvents(
          [&header] { return (header.dwFlags.load(std::memory_order_acquire) & MHDR_DONE) != 0; });
    };
    // What the file sends (a MIDI file's messages, hex text's bytes), once it is read.
    panel.m_midi.m_sendHooks.total = [this](std::uint64_t total) {
      m_total = total;
      Show(0);
    };
    panel.m_midi.m_sendHooks.progress = [this](std::uint64_t done) { Show(done); };
    panel.m_midi.m_sendHooks.pause = [](unsigned ms) { vmx::win::SleepHandlingEvents(ms); };
    Show(0);
  }
  ~LiveSend() {
    m_panel.m_midi.m_sendHooks = {};
    m_panel.m_bSending = false;
    midiSetDoneNotify(nullptr);
    std::size_t i = 0;
    for (CWnd* b : Buttons()) b->EnableWindow(m_enabled[i++] ? TRUE : FALSE);
  }
  LiveSend(const LiveSend&) = delete;
  LiveSend& operator=(const LiveSend&) = delete;

 private:
  std::vector<CWnd*> Buttons() const {
    CControlPanel& p = m_panel;
    return {&p.m_btnSend, &p.m_btnRcv,  &p.m_btnStop, &p.m_btnPort,
            &p.m_btnKeyboard, &p.m_btnHelp, &p.m_btnExit, &p.m_btnHexDump};
  }
  // The count on the second line, as reception shows its own.
  void Show(std::uint64_t done) {
    m_panel.SetDlgItemText(IDC_STATUS, std::string(StatusRecord::RecordText(app_msg::kSending)) + "\n" +
                                          std::to_string(done) + " / " + std::to_string(m_total) + " バイト");
  }

  CControlPanel& m_panel;
  std::uint64_t m_total;
  std::vector<bool> m_enabled;
};

}  // namespace

void CControlPanel::OnSend() {
  SetDlgItemText(IDC_STATUS, "");
  const std::string preselected = std::exchange(m_sendFile, std::string());
  CFileDialog dialog(TRUE, vmx::kDumpFileExt, preselected.empty() ? nullptr : preselected.c_str(), OFN_HIDEREADONLY,
                     vmx::kSendFileFilter, this);
  if (dialog.DoModal() != IDOK) return;
  SetDlgItemText(IDC_STATUS, StatusRecord::RecordText(app_msg::kSending));
  UpdateWindow();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(dialog.GetPathName(), ec);
  bool readFailed = false;
  CFileException readError;
  StatusRecord refused;
  {
    WaitCursor wait;
    // The window takes regular files only: a FIFO would hold the window
    // until a writer came, a device or folder is no dump (the terminal reads
    // pipes and FIFOs).
    CFile probe;
    CFileException error;
    if (!probe.Open(dialog.GetPathName(), CFile::modeRead | CFile::osRegularOnly, &error)) {
      refused.Set(midi_msg::kFileOpenError, refused.SetFileErrorText(error, false));
    } else {
      probe.Abort();
      LiveSend live(*this, ec ? 0 : size);
      try {
        m_midi.SendFile(dialog.GetPathName());
      } catch (const CFileException& e) {
        readFailed = true;
        readError = e;
      }
    }
  }
  if (m_nEndSignal) {
    vmx::win::EndAsRequested(m_nEndSignal);
    return;
  }
  SetDlgItemText(IDC_STATUS, "");
  if (!refused.IsSuccess()) {
    dialog.ForgetFolder();
    refused.Report();
    return;
  }
  if (readFailed) {
    // Reading the dump failed part-way: what was sent stays sent; the
    // cause is shown as the file-error box.
    m_status.SetFileErrorText(readError, true);
    return;
  }
  if (m_midi.m_status.Report()) SetDlgItemText(IDC_STATUS, StatusRecord::RecordText(app_msg::kSent));
}

void CControlPanel::EndSendForExit(int signal) {
  if (m_nEndRequests++ == 0) m_nEndSignal = signal;
}
