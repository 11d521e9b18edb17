#pragma once
// The two figures of one row of a volume block (free or total), as the panel writes them into the block's 12
// columns: directory entries in "##### " and megabytes in "###.##", or on a NetWare 3 server " --" and
// "##,###.##". A row whose figures do not fit is written in short form, both figures alike: three
// significant digits rounded half up and a letter, so nothing is cut and no two figures touch.
#include <cstdint>
#include <optional>
#include <string>

namespace vx {

enum class ShortUnit {
  Entries,    // a count: k, M, G (thousands, millions, thousands of millions)
  Megabytes,  // megabytes (millions of bytes) in hundredths: G, T, P (gigabytes, terabytes, petabytes)
};

// A figure in short form: "98.2M", "120M", "1.02T", "10.0G"; below the first letter the figure itself with
// three significant digits at most ("512", "12.5", "0.05"). Megabytes are given in hundredths (102400000
// for 1,024,000.00 MB), so no rounding of a binary fraction decides a figure.
std::string shortFigure(std::uint64_t value, ShortUnit unit);

struct VolumeRowText {
  std::string entries;  // from the block's first column: 6 characters, or " --" on a NetWare 3 server
  std::string space;    // right after: 6 characters, or 9 on a NetWare 3 server
};

// entries: none on a NetWare 3 server, which shows no directory figures. megabytes as the panel computes them
// (rounded to two decimals).
VolumeRowText volumeRowText(std::optional<std::int64_t> entries, double megabytes);

}  // namespace vx
