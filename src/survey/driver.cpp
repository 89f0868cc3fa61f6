// driver.cpp — the survey's main procedure.
#include "driver.h"

#include <cstdint>

#include "dialogue.h"
#include "identity.h"
#include "root_finders.h"
#include "statements.h"
#include "textio/arithmetic/extended.h"
#include "textio/run/statement_entry.h"

namespace survey {

namespace {

using textio::extended;

constexpr std::int32_t COORDUNIT = 3;
// The file it is connected to is named in identity.h, where the browser edition finds it too.

// The open, the close and the stop are statements too: the report names their place.
void OPENCOORDS() {
  textio::record_statement_position(SURVEY_HERE);
  textio::check_status(textio::open_unit(COORDUNIT, COORDINATE_FILE, "REPLACE"));
}

void CLOSECOORDS() {
  textio::record_statement_position(SURVEY_HERE);
  textio::check_status(textio::close_unit(COORDUNIT));
}

// "Go ", the distance, and the direction: a value below zero (or not a number) walks the
// negative way, by its magnitude.
void WRITEDIRECTION(double VALUE, const char* NEGATIVE, const char* POSITIVE, std::int32_t LINE) {
  const bool BACKWARD = textio::below(VALUE, 0.0);
  const double DISTANCE = BACKWARD ? (abs(extended(VALUE)) * extended(30.0)).to_double()
                                   : (extended(VALUE) * extended(30.0)).to_double();
  WRITE(COORDUNIT, LINE, __FILE_NAME__)
      .text("Go ")
      .real(DISTANCE)
      .text(BACKWARD ? NEGATIVE : POSITIVE)
      .end();
}

void WRITELOCATION(std::int32_t I, double ROOTVAL, const double (&YVALUES)[NUMROOTS]) {
  WRITE(CONSOLE, SURVEY_HERE, textio::record_layout::progress)
      .text("Writing coordinate set ")
      .integer(I)
      .text("...")
      .end();
  WRITE(COORDUNIT, SURVEY_HERE).text("Location ").integer(I).text(":").end();
  WRITE(COORDUNIT, SURVEY_HERE).text("x: ").real(ROOTVAL).end();
  textio::check_subscript(I, SURVEY_HERE);
  WRITE(COORDUNIT, SURVEY_HERE).text("y: ").real(YVALUES[I - 1]).end();
  WRITEDIRECTION(ROOTVAL, " miles West", " miles East", __LINE__);
  textio::check_subscript(I, SURVEY_HERE);
  WRITEDIRECTION(YVALUES[I - 1], " miles South", " miles North", __LINE__);
  WRITE(CONSOLE, SURVEY_HERE).text("Complete!").end();
  WRITE(CONSOLE, SURVEY_HERE).end();
  WRITE(CONSOLE, SURVEY_HERE).end();
}

}  // namespace

void SURVEY() {
  double YVALUES[NUMROOTS] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double X0VAL = 0.0;
  double X1VAL = 0.0;
  double ROOTVAL = 0.0;  // read before use; a null first answer leaves it at zero
  saved_answers SAVED;
  OPENCOORDS();
  for (std::int32_t I = 1; I <= NUMROOTS; ++I) {
    CALC(X0VAL, X1VAL, ROOTVAL, SAVED);
    const double BISECTIONRESULT = BISECTIONMETHOD(X0VAL, X1VAL);
    const double SECANTRESULT = SECANTMETHOD(X0VAL, X1VAL);
    textio::check_subscript(I, SURVEY_HERE);
    YVALUES[I - 1] =
        (abs(extended(BISECTIONRESULT) - extended(SECANTRESULT)) * extended(100.0)).to_double();
    WRITELOCATION(I, ROOTVAL, YVALUES);
  }
  WRITE(CONSOLE, SURVEY_HERE).text("Coordinates written to C:\\temp\\coords.dat").end();
  CLOSECOORDS();
  textio::check_status(textio::stop_run());
  textio::exit_run(0);
}

// Appended here, below the survey, so that no statement above moves: a report names its line.
void LAYOUTOPEN() {
  OPENCOORDS();
}

void LAYOUTCLOSE() {
  CLOSECOORDS();
}

void LAYOUTLOCATION(std::int32_t I, double ROOTVAL, const double (&YVALUES)[NUMROOTS]) {
  WRITELOCATION(I, ROOTVAL, YVALUES);
}

}  // namespace survey
