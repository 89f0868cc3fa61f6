// statements.cpp — the survey's input/output statements.
#include "statements.h"

namespace survey {

WRITE::WRITE(std::int32_t unit, std::int32_t line, const char* source,
             textio::record_layout layout) {
  // The position is recorded before begin_record, so a failure while opening the record or writing
  // any item reports this statement's place.
  textio::record_statement_position(line, source);
  status_ = textio::begin_record(unit, layout);
}

WRITE& WRITE::text(std::string_view t) {
  // Each item runs only while status_ is still ok, so items after a failed one are skipped and
  // status_ keeps the first failure.
  if (status_ == textio::st::ok) status_ = textio::put_text_item(t.data(), t.size());
  return *this;
}

WRITE& WRITE::integer(std::int32_t v) {
  if (status_ == textio::st::ok) status_ = textio::put_integer_item(v);
  return *this;
}

WRITE& WRITE::real(double v) {
  if (status_ == textio::st::ok) status_ = textio::put_real_item(v);
  return *this;
}

void WRITE::end() {
  // end_record runs even after a failed item, and only its own status goes to check_status.
  textio::check_status(textio::end_record());
}

READ::READ(std::int32_t line, const char* source) {
  textio::record_statement_position(line, source);
  status_ = textio::begin_read();
}

READ& READ::text(char* target, std::size_t length) {
  // length counts characters written into target; CALC asks for 1.
  if (status_ == textio::st::ok) status_ = textio::read_text_item(target, length);
  return *this;
}

READ& READ::real(double& target) {
  if (status_ == textio::st::ok) status_ = textio::read_real_item(target);
  return *this;
}

void READ::end() {
  textio::check_status(textio::end_read());
}

}  // namespace survey
