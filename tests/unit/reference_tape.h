// reference_tape.h — reference results that are recorded where they can be computed and replayed
// where they cannot. On x86-64 the tests compute their references with MPFR and the x87 unit; run
// with SURVEY_RECORD_REFERENCES set to a directory (tools/record-reference-vectors.sh), each test
// also writes the text of every reference it computes, in order, to <Suite>.<Test>.txt there. A
// build without MPFR and the x87 (a cross build, SURVEY_TEST_REPLAY_REFERENCES) reads the texts
// back from the repository's copy in tests/data/reference instead of computing them.
//
// The texts are hexadecimal bit patterns and plain words, so the files mean the same on hosts of
// either byte order. Recording and replaying both shorten the sweeps, so that both walk the same
// seeded operands in the same order.
#pragma once

#include <cstdint>
#include <string>

namespace textio::testing_support {

// Whether this run records or replays references, and so runs its sweeps shortened.
bool short_sweeps();

// The number of iterations of a sweep that runs `full` iterations in the everyday native run; the
// sanitizer build runs a tenth of them.
long sweep_length(long full);
// The same for a sweep that the sanitizer build runs in full.
long length_when_replayed(long full);

// The reference text itself, written to the recording when one is being made.
std::string recorded_as_reference(std::string text);

// The next reference text recorded for the running test; a test failure when there is none.
std::string next_recorded_reference();

// Bit-pattern texts, the same on every host.
std::string bits_text(double v);
double double_from_bits_text(const std::string& text);

}  // namespace textio::testing_support

// SURVEY_REFERENCE(text): the reference's text, computed from `text` where the reference can be
// computed, and replayed from the recording where it cannot (`text` is then not compiled).
#if SURVEY_TEST_REPLAY_REFERENCES
#define SURVEY_REFERENCE(text) ::textio::testing_support::next_recorded_reference()
#else
#define SURVEY_REFERENCE(text) ::textio::testing_support::recorded_as_reference(text)
#endif
