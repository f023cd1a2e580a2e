#pragma once
// Positions of the 10 fields of a location record.
namespace loc {
enum : int {
  kLocNo = 0, kLocName = 1, kLocDirections = 2, kLocDescription = 3, kLocAccess = 4,
  kLocLatt = 5, kLocLong = 6, kLocGMT = 7, kLocDST = 8, kLocPicture = 9,
  kFieldCount = 10
};
}
