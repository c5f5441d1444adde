#include "tq_e2e/spoken_scripts.hpp"

#include <algorithm>
#include <format>
#include <string_view>

namespace tq_e2e {
namespace {

constexpr std::string_view kProse[] = {
    "The harbor town woke slowly on the first cold morning of the autumn, and the fog lay thick over the water.",
    "Fishermen walked down to the boats with their hands in their pockets and their collars turned up against the "
    "wind.",
    "Above the quay the baker had already opened his shop, and the smell of warm bread drifted along the narrow "
    "street.",
    "Children on their way to school stopped at the window to look at the cakes that they could not afford.",
    "At the end of the pier an old lighthouse still stood, although its lamp had been dark for many years.",
    "The town council had argued for a long time about what should be done with the building.",
    "Some wanted to turn it into a museum, while others said that it should be sold to the highest bidder.",
    "In the end nobody could agree, and so the lighthouse simply waited while the paint peeled from its walls.",
    "Every summer the visitors came to take pictures of it, and every winter the storms took a few more tiles from "
    "its roof.",
    "The keeper's cottage beside it belonged to a retired teacher who had lived there for almost thirty years.",
    "She grew tomatoes in a small greenhouse and wrote long letters to the newspaper about the state of the roads.",
    "Most people in the town thought of her as stubborn, but they also knew that she was usually right.",
    "One evening in October she invited the members of the council to her kitchen for tea and biscuits.",
    "She had prepared a plan, written by hand on twelve pages, for turning the lighthouse into a place of learning.",
    "There would be a room for maps and charts, a workshop for repairing boats, and a small library about the sea.",
    "The lamp itself would be restored, so that on clear nights it could shine again over the harbor.",
    "The mayor listened carefully, drank three cups of tea, and asked how much all of this would cost.",
    "The teacher smiled and said that she had already spoken to the bank, to the school and to the fishermen.",
    "The fishermen had promised to give their time on Saturdays, and the school would send its older pupils to help.",
    "The bank had agreed to lend the money at a low rate, as long as the council stood behind the project.",
    "For a moment nobody in the kitchen said anything, and the only sound was the kettle on the stove.",
    "Then the youngest member of the council laughed and said that he had never seen a better plan.",
    "By the end of the evening they had agreed to put the idea to a vote at the next public meeting.",
    "The meeting took place in the school hall, which was so full that people had to stand along the walls.",
    "The teacher spoke for twenty minutes without notes, and she answered every question that was put to her.",
    "When the vote was counted, the plan had passed by a large majority, and the hall broke into applause.",
    "Work began in the spring, as soon as the weather was dry enough to put up the scaffolding.",
    "The first job was to clear out the rubbish that had gathered inside the tower over the years.",
    "They found old ropes, broken chairs, a bicycle without wheels and a box of letters from the last keeper.",
    "The letters were sent to the museum in the city, where an expert said that they were worth keeping.",
    "Next the builders repaired the roof and replaced the windows, which had been covered with boards for a decade.",
    "The pupils from the school painted the walls white again and chose a bright red for the door.",
    "On Saturdays the fishermen came with their tools and rebuilt the wooden stairs that led to the lamp room.",
    "The hardest part was the lamp itself, because nobody in the town knew how such a light was made.",
    "In the end an engineer from the north was found, who had repaired lighthouses along the whole coast.",
    "He arrived in June with two large suitcases and stayed for six weeks in the teacher's spare room.",
    "Each morning he climbed the tower, cleaned the great glass lens, and tested the motor that turned it.",
    "In the evenings he told stories about storms and shipwrecks, and the children listened with wide eyes.",
    "By the end of the summer the workshop was ready, and the first boat was brought in to be repaired.",
    "The library was filled with books given by families from the town and from the villages nearby.",
    "Someone even gave a collection of old charts that showed the coast as it had looked two hundred years ago.",
    "The opening was planned for the last Friday of September, when the evenings were already growing dark.",
    "That night almost the whole town gathered on the quay, wrapped in coats and scarves against the cold.",
    "The mayor gave a short speech and thanked everyone who had helped, but most of all the teacher.",
    "Then the engineer pressed a switch, and after a long moment the lamp began to turn above their heads.",
    "A beam of white light swept across the harbor, over the boats and the roofs and out into the dark sea.",
    "People cheered and hugged each other, and the old teacher stood quietly at the back with tears in her eyes.",
};

/// After these sentences the speaker stops to think.
constexpr std::size_t kLongPausesAfter[] = {11, 23, 34, 40};

}  // namespace

std::string five_minutes_of_prose() {
  std::string script = "{0.3}";
  for (std::size_t index = 0; index < std::size(kProse); ++index) {
    const bool thinks = std::ranges::contains(kLongPausesAfter, index);
    const double pause = index + 1 == std::size(kProse) ? 0.4
                         : thinks                       ? 1.5
                                                        : 0.3 + 0.1 * static_cast<double>(index % 4);
    script += std::format(" {} {{{:.1f}}}", kProse[index], pause);
  }
  return script;
}

std::string soft_last_word() { return "{0.3} The new office will open next month in {-20dB}Denver. {0.5}"; }

std::string paused_inside_sentences(int take) {
  if (take == 0) {
    return "{0.3} The fishermen had caught {0.8} so much that the boat sat low in the water. {0.4} It was "
           "un{0.9}believable, said the old woman on the pier. {0.4} We will have to be more {1.0} careful with the "
           "nets next time. {0.4} Her grandson laughed and carried the {0.7} heaviest basket all the way up the hill. "
           "{0.4} At the top he sat down on a bench and looked back at the {1.1} village below. {0.4}";
  }
  return "{0.3} When I walked down the street, the {0.65} smell of fresh bread came from the bakery. {0.4} They will "
         "need the {1.2} keys before the meeting on Thursday. {0.4} Last week somebody left the coffee machine {0.9} "
         "running all night, and nobody noticed until the morning. {0.4} So please check the {0.6} kitchen before you "
         "leave, and turn off the {0.75} lights in the hall. {0.4}";
}

}  // namespace tq_e2e
