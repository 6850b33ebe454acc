// reference.h: compares the last drawn frame with a reference picture kept
// in tests/reference/, so that a change in how the renderer hands its work
// to GL cannot change what is drawn without a test noticing.
//
// Running the tests with TORVANE_WRITE_REFERENCES=1 in the environment
// writes the current frames as the new references instead of comparing.
#pragma once

// A pixel "differs" when any channel is more than CHANNEL_TOLERANCE away from
// the reference. Rounding that moves a triangle edge by a fraction of a
// pixel flips whole edge pixels, so a small share of pixels may differ by
// any amount; everything else must stay within the channel tolerance.
constexpr int REFERENCE_CHANNEL_TOLERANCE = 2;
constexpr double REFERENCE_DIFFERING_SHARE = 0.001;  // 0.1 % of the frame

struct ReferenceDiff {
    bool written;     // the reference was (re)written, nothing compared
    bool missing;     // no reference picture, or one of another size
    int pixels;       // pixels compared
    int differing;    // pixels beyond the channel tolerance
    int max_channel;  // the largest channel difference seen
};

// Compares (or writes) tests/reference/<name>.png. On a mismatch the frame
// and a difference image are saved beside the screenshots for review.
ReferenceDiff frame_compare_reference(const char* name);

// True when the diff is within the tolerances above.
bool reference_diff_ok(const ReferenceDiff& d);
