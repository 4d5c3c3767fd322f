#include "engine/report/client_report_thread.h"

#include "common/security.h"
#include "common/win_format.h"
#include "engine/core/folders.h"
#include "engine/report/client_report_files.h"
#include "engine/report/smart_folder_bound.h"
#include "engine/report/smart_history.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Smart_Post.info: the host's fields and texts, one per line.
std::string SmartPostInfoText(const ClientReport& report) {
  const auto& f = report.f;
  const auto& g = report.g;
  const std::string_view lines[] = {f[0],  f[1],  f[3],  f[2],         f[5],         f[8],
                                    f[6],  f[9],  f[10], report.hostA, report.hostB, report.h0,
                                    g[0],  g[1],  g[2],  f[7],         report.h1,    f[11],
                                    f[12], f[13], f[14], f[15],        f[16]};
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

int ClientReport_Thread(std::span<const uint8_t> datagram, const StampRecordA& receivedAt,
                        const ClientOrigin& origin) {
  // Everything is checked before the first folder is made, so a refused datagram leaves nothing.
  ClientReport report;
  const int code = ClientReportParse(datagram, report);
  if (code != kClientReportStored && code != kClientReportHostTextsBad) return code;
  if (Folders.smart.empty()) return code;

  uint32_t error = 0;
  FolderCreate(PathArg(Folders.smart), 0, &error);
  const SmartFolderRoom room = SmartFolderRoomFor(Folders.smart, origin, report.macText);
  const ClientStoreTerms terms{origin, report.macText, !room.room};
  if (!room.room) {
    const std::u16string mac = platform::Cp932ToUtf16(report.macText);
    ClientStoreRefusalLog(
        room.share ? FormatWindows(u" Smart folder's half for strangers and stored devices' MACs "
                                   u"from elsewhere at its limit of %I64u KiB (%I64u KiB): no new "
                                   u"client folder or history stored for %s",
                                   room.bound >> 10, room.used >> 10, mac)
                   : FormatWindows(u" Smart folder at its limit of %I64u KiB (%I64u KiB): no "
                                   u"new client folder or history stored for %s",
                                   room.bound >> 10, room.used >> 10, mac));
  }
  const std::u16string host = ClientPathJoin(Folders.smart, report.macText);
  // A host whose folder cannot be made (or may not be, this hour) leaves nothing.
  if (!ClientFolderMake(host, terms)) return code;

  char time[kStampFormatChars] = {};
  StampFormatA(&receivedAt, time, kStampFormatDisplay);
  ClientFileReplace(host, kSmartPostTimeFile, std::string(time) + "\r\n");
  ClientFileReplace(host, kSmartPostInfoFile, SmartPostInfoText(report));

  // The drive list: each name with " - ", its state and CR LF once its drive is stored; a name
  // without a drive stands alone, without a line end.
  std::string driveList;
  for (const ClientDrive& drive : report.drives) {
    std::string text = drive.name;
    if (drive.section) {
      SmartHistoryStore(host, drive.section->statusLine, drive.section->usageLine,
                        drive.section->smartBlock, text, terms);
    }
    driveList += text;
  }
  ClientFileReplace(host, kSmartDriveListFile, driveList);
  if (!report.printerList.empty()) {
    ClientFileReplace(host, kSmartPrinterFile, AsText(report.printerList));
  }
  if (!report.extraInfo.empty()) ClientFileReplace(host, kSmartExtraFile, AsText(report.extraInfo));
  SmartFolderClientMeasured(Folders.smart, report.macText, origin);
  return code;
}

}  // namespace kestrin
