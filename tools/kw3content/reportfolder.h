// The show as a report folder, the form in which a user writes a show of their own: a
// manifest (report.toml), photos/ and music/. `kw3pack build` turns a folder into archives.
#pragma once

#include <string>

// The default show: the manifest from the show's own tables (slides, chapters, songs and
// credits), the 65 photographs and the four songs, each with the bytes the default
// content has. Throws std::runtime_error when a file cannot be written.
void WriteDefaultReport(const std::string& dir);
std::string DefaultReportManifest();

// A small report for newcomers to read and build: five photographs of different sizes
// and shapes, two chapters and one song in IT format.
void WriteExampleReport(const std::string& dir);
std::string ExampleReportManifest();
