// The folder of the user's own that the report is written into, below the temporary folder.
#pragma once

#include <string>

namespace tankora {

// "tankora-<user id>/" below tempFolder (which ends in "/"), made with mode 0700, so two
// accounts sharing one temporary folder never share a report. A name held by anything
// but a folder of this user's own (another account's folder, a link, a file) is passed
// over for a fresh "tankora-<user id>-XXXXXX/". The folder's path ending in "/", or the
// empty text when no folder could be made.
std::string privateReportFolder(const std::string& tempFolder);

// Where privateReportFolder first looks: tempFolder + "tankora-<user id>/".
std::string usualReportFolder(const std::string& tempFolder);

}  // namespace tankora
