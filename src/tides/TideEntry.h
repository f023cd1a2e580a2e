#pragma once
// The tide fields of a log entry, from a station's predictions: the high and the low water
// nearest the trip's start, their heights, and the state of the tide at the start and the end.
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

#include "TideChoice.h"
#include "TidePredict.h"

struct Location;

namespace tides {

struct EntryTides {
  QString highAt, highHt, lowAt, lowHt;  // "hh:mm" in the location's clock; heights without unit
  int stateStart = -1, stateEnd = -1;    // tide codes, -1 when unknown
};

// Seconds to add to UTC for the local clock on a date.
using ClockOffset = std::function<int(const QDate&)>;

// The location's own clock: its GMT difference with its daylight-saving rule, as its sun and
// moon times use. Throws TideError when the GMT difference is missing or not a number.
ClockOffset LocationClock(const Location& loc);

// Throws TideError when the prediction cannot be made.
EntryTides TidesForTrip(const TidePredictor& p, const QDate& startDate, const QTime& start, const QDate& endDate,
                        const QTime& end, const ClockOffset& offset);

}  // namespace tides

namespace tides {

// Fills an entry's tide fields without ever overwriting a typed value: a field is filled
// when it is empty or still holds what this filler put there last.
class EntryTideFiller {
 public:
  // The six tide fields as the entry holds them (times, heights, state codes).
  struct Fields {
    QString highAt, highHt, lowAt, lowHt, tideStart, tideEnd;
  };
  struct Result {
    std::optional<QString> highAt, highHt, lowAt, lowHt, tideStart, tideEnd;  // set only what may change
    QString message;  // a prediction that could not be made, for the user
  };
  // Nothing to fill (and no message) when the location has no station or lacks the
  // coordinates and GMT difference that the sun and moon times already ask for.
  Result Fill(const TideCatalogue& catalogue, const Location& loc, const StationChoices& choices,
              const QDate& startDate, const QTime& start, const QDate& endDate, const QTime& end,
              const Fields& current);

 private:
  Fields last_;
};

}  // namespace tides
