#pragma once
// Positions of the 37 fields of a log entry record.
namespace entry {
enum : int {
  kNemboNo = 0, kStartDate = 1, kEndDate = 2, kStartTime = 3, kEndTime = 4, kLocNo = 5,
  kTideStart = 6, kTideEnd = 7, kHighTide = 8, kHighTideHt = 9, kLowTide = 10, kLowTideHt = 11,
  kSunRise = 12, kSunSet = 13, kMoonRise = 14, kMoonSet = 15, kMoonPhase = 16, kPrediction = 17,
  kAirTemp = 18, kWaterTemp = 19, kWindDir = 20, kWindStrength = 21, kWeather = 22,
  kWaterClarity = 23, kTargetSpecies = 24, kBaitUsed = 25, kMethod = 26, kFishAction = 27,
  kFishCaught = 28, kAirPressure = 29, kPressure = 30, kObbos = 31, kMajor1 = 32, kMajor2 = 33,
  kMinor1 = 34, kMinor2 = 35, kPicture = 36,
  kFieldCount = 37
};
// Element names, by position.
extern const char* const kFieldNames[kFieldCount];
}  // namespace entry
