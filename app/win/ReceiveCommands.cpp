// RCV, STOP and the reception timer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>

#include "status/AppCatalogue.h"
#include "status/StatusFile.h"
#include "app/win/ControlPanel.h"
#include "app/win/SysExApp.h"
#include "framework/win/FileDialog.h"
#include "midi/DumpFileFilter.h"
#include "midi/MidiCatalogue.h"
#include "platform/UserServices.h"
#include "request/RequestFileLocation.h"
#include "request/win/RequestDialog.h"
#include "res/ResourceIds.h"

namespace {

constexpr UINT kReceiveTimer = 1;
constexpr UINT kFirstBytesMs = 500;
constexpr UINT kFlowingMs = 150;
// One tick takes every completed block, however many wait (forty fill in
// well under a second at the cable's rate). The driver keeps what arrives
// meanwhile, so a flood is drained over several ticks instead of freezing
// the window in one.
constexpr auto kTickBudget = std::chrono::milliseconds(100);

constexpr const char* kStartDumpHint = "MIDI機器側でバルクダンプ送信操作をしてください";
constexpr const char* kRequestSentHint =
    "ダンプリクエストをMIDI機器に送信しました。受信メッセージが表示されない場合はMIDI機器との接続状態を確認してください";
constexpr const char* kCountPrefix = "受信が終了したら受信停止ボタンを押してください\n";
constexpr const char* kCountSuffix = " バイト受信";

// Closes and removes the temporary file; row 12 when that fails.
void DiscardTempFile(CRecording& file) {
  if (file.Discard()) return;
  vmx::Services().Beep(MB_ICONEXCLAMATION);
  StatusRecord::ShowRecord(app_msg::kTempCloseError);
}

}  // namespace

void CControlPanel::MakeTempFileName() {
  CStatusFile namer;
  if (const char* name = namer.MakeTempName(nullptr, "bk")) {
    m_szTempName = name;
  } else {
    m_szTempName.clear();
    namer.m_status.Report();
  }
}

void CControlPanel::OnRcv() {
  SetDlgItemText(IDC_STATUS, "");
  CRequestDialog dialog(vmx::DefaultRequestFilePlaces(m_pApp->GetStartDir()));
  if (dialog.DoModal() != IDOK) return;

  // A recording whose save failed is still there under the name: it is not
  // truncated for the next one, which gets a name of its own.
  struct stat kept;
  if (!m_szTempName.empty() && ::lstat(m_szTempName.c_str(), &kept) == 0) MakeTempFileName();
  // Never through a symbolic link planted under the temporary name; a name
  // the open refused (someone else's file) is left alone.
  if (!m_receive.StartAt(m_szTempName)) {
    m_receive.m_status.Report();
    return;
  }
  if (dialog.GetRequestLength() == 0) {
    SetDlgItemText(IDC_STATUS, kStartDumpHint);
  } else if (!m_midi.SendExclusive(dialog.GetRequest(), static_cast<short>(dialog.GetRequestLength()))) {
    // Nothing was asked for, so nothing is recorded: the panel stays idle.
    const StatusRecord failed = m_midi.m_status;
    m_receive.Abandon();
    failed.Report();
    return;
  } else {
    SetDlgItemText(IDC_STATUS, kRequestSentHint);
  }
  SetTimer(kReceiveTimer, kFirstBytesMs);

  m_btnRcv.EnableWindow(FALSE);
  m_btnSend.EnableWindow(FALSE);
  m_btnKeyboard.EnableWindow(FALSE);
  m_btnPort.EnableWindow(FALSE);
  m_btnHexDump.EnableWindow(FALSE);
  m_btnStop.EnableWindow(TRUE);
  GotoDlgCtrl(&m_btnStop);

  m_lReceived = 0;
  m_bReceiving = true;
}

void CControlPanel::OnTimer(UINT id) {
  CDialog::OnTimer(id);
  if (id != kReceiveTimer || !m_bReceiving) return;

  DWORD taken = 0;
  const auto until = std::chrono::steady_clock::now() + kTickBudget;
  for (;;) {
    const CReceiveSession::Block block = m_receive.Poll();
    // A block that could not be written is not in the file.
    if (block.written) taken += block.bytes;
    if (block.bytes == 0 || std::chrono::steady_clock::now() >= until) break;
  }
  if (taken != 0) {
    KillTimer(kReceiveTimer);
    SetTimer(kReceiveTimer, kFlowingMs);
    const long long total = static_cast<long long>(m_lReceived) + taken;
    m_lReceived = static_cast<LONG>(std::min<long long>(total, std::numeric_limits<LONG>::max()));
    SetDlgItemText(IDC_STATUS, kCountPrefix + std::to_string(m_lReceived) + kCountSuffix);
  }
  ReportReceiveFaults();
}

// Each fault is told once per reception, as soon as it is known. The session
// marks it told before its box opens: the timer still ticks under the box.
bool CControlPanel::ReportReceiveFaults() {
  bool damaging = false;
  for (const ReceiveFault& f : m_receive.TakeNewFaults()) {
    damaging = damaging || f.Damages();
    f.status.Report();
  }
  return damaging;
}

std::string CControlPanel::EndForExit() {
  std::string kept;
  if (m_bReceiving) {
    m_bReceiving = false;
    KillTimer(kReceiveTimer);
    m_receive.Stop();
    CRecording& recording = m_receive.Recording();
    // Under its own name, or copied where one can be found when that is gone.
    if (recording.IsOpen() && recording.Size() > 0) kept = m_receive.Keep(m_szTempName).path;
    else if (recording.IsOpen()) recording.Discard();
  }
  m_midi.CloseOut();
  m_midi.CloseIn();
  return kept;
}

void CControlPanel::OnStop() {
  m_bReceiving = false;
  KillTimer(kReceiveTimer);

  m_btnRcv.EnableWindow(TRUE);
  m_btnSend.EnableWindow(TRUE);
  m_btnKeyboard.EnableWindow(TRUE);
  m_btnPort.EnableWindow(TRUE);
  m_btnHexDump.EnableWindow(TRUE);
  m_btnStop.EnableWindow(FALSE);
  GotoDlgCtrl(&m_btnSend);

  SetDlgItemText(IDC_STATUS, "");
  // The blocks still waiting go to the file before it is closed.
  m_receive.Stop();
  const bool toldDamageNow = ReportReceiveFaults();

  // What arrived is in the file held since RCV, whatever its name now holds.
  if (!m_receive.Recording().IsOpen()) {
    StatusRecord::ShowRecord(app_msg::kTempOpenError);
    return;
  }
  if (m_receive.Recording().Size() == 0) {
    DiscardTempFile(m_receive.Recording());
    return;
  }

  // A short dump is never saved as if it were whole.
  // (Checksum errors and framing faults had their box of their own above.)
  // A fault just told (a message cut by the stop) is warning enough: one box.
  if (m_receive.Incomplete() && !toldDamageNow) StatusRecord::ShowRecord(app_msg::kReceiveIncomplete);
  if (m_receive.Recording().CheckName() != CRecording::Name::Ours) StatusRecord::ShowRecord(app_msg::kReceiveFileGone);
  CFileDialog dialog(FALSE, vmx::kDumpFileExt, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, vmx::kDumpFileFilter,
                     this);
  if (dialog.DoModal() != IDOK) {
    DiscardTempFile(m_receive.Recording());
    return;
  }
  CStatusFile file;
  try {
    if (file.CopyFile(dialog.GetPathName(), m_receive.Recording().File())) {
      DiscardTempFile(m_receive.Recording());
      return;
    }
    dialog.ForgetFolder();
    file.m_status.Report();  // the temporary file stays
  } catch (const CFileException&) {
    dialog.ForgetFolder();
    vmx::Services().Beep(MB_ICONEXCLAMATION);
    StatusRecord::ShowRecord(app_msg::kTempRenameError);
  }
  ShowWhereKept();
}

// A recording that stays unsaved is left where the user can find it: when
// its name or folder went away, the box names the copy's place, and when it
// is still under its own name, that name in full (the next RCV takes another,
// so a recording nobody was told of would never be found).
void CControlPanel::ShowWhereKept() {
  const KeptRecording kept = m_receive.Keep(m_szTempName);
  if (kept.name == CRecording::Name::Ours) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(kept.path, ec);
    vmx::Services().Beep(MB_ICONASTERISK);
    vmx::Services().MessageBox(std::string(app_msg::kSaveFailedKept.textJp) + (ec ? kept.path : full.string()),
                               MB_ICONASTERISK);
    return;
  }
  if (kept.path.empty()) kept.why.Report();
  const UINT type = StatusRecord::IsSuccessRow(*kept.row) ? MB_ICONASTERISK : MB_ICONEXCLAMATION;
  vmx::Services().Beep(type);
  vmx::Services().MessageBox(kept.line.jp, type);
}
