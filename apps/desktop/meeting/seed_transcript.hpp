#pragma once

#include "tq_notetaker/session.hpp"

namespace tq_desktop::meeting {

/// Reads a typed transcript, a "Name: text" to each line, and gives the segments the times that speaking would take.
std::vector<tq_types::DiarizedSegment> parse_seed_transcript(std::string_view text, tq_notetaker::CaptureMode mode);

/// Without a model: the first lines as the summary, and those that sound like promises as the action items.
void outline_session(tq_types::NotetakerSession& session);

}  // namespace tq_desktop::meeting
