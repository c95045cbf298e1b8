// kw3pack build: a report folder (report.toml, photographs, modules) becomes the show's two
// archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reportbuild/reportwriter.h"

struct builtreport_t {
    std::vector<uint8_t> pak;  // kw3.pak: the photographs and the full-screen pictures
    std::vector<uint8_t> paq;  // kw3.paq: report.dat, the songs, everything else
    reportdata_t data;         // what report.dat holds
};

// Builds the archives in memory. Throws std::runtime_error (reporterror_c for a fault
// that has a place in report.toml) with the message to show.
builtreport_t BuildReportArchives(const std::string& folder);

// Builds folder into outdir/kw3.pak and outdir/kw3.paq. Both appear only once everything
// has succeeded (outdir is made when missing; its other files are left alone); a failure
// leaves outdir as it was. False with the message in error.
bool BuildReport(const std::string& folder, const std::string& outdir, std::string& error);

// "Friday, 11:40" from an EXIF date "YYYY:MM:DD HH:MM:SS"; "" when the date is not one.
std::string SlideTimeFromExif(const std::string& exifDate);
