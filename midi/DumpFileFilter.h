// How the file dialogs offer dump files: their three usual names, then all
// files, in the dialogs' filter form, and the extension a bare name gets.
// SEND also takes MIDI files and hex text, offered after those.
#pragma once

namespace vmx {

inline constexpr const char kDumpFileFilter[] =
    "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|All Files(*.*)|*.*||";
inline constexpr const char kSendFileFilter[] =
    "Bulk Dump(*.blk)|*.blk|Bulk Dump(*.syx)|*.syx|Bulk Dump(*.dmp)|*.dmp|All Files(*.*)|*.*|"
    "MIDI File(*.mid)|*.mid|Hex Text(*.txt)|*.txt||";
inline constexpr const char kDumpFileExt[] = "blk";

}  // namespace vmx
