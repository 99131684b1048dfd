// The journals of corpus/ (see its README: games played by hand in the real
// terminal and by the random-play driver) replay headlessly to their ends
// with every screen the same. Together they hold what a session can observe.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "journals.h"

namespace qmx::journaltest {
namespace {

namespace fs = std::filesystem;

// Walks the corpus folder twice, taking only the .qmj files. The first test replays each journal
// and needs the outcome to match to the end; the second only reads the records and collects which
// kinds of event occur anywhere in the folder. Together they keep the corpus both replayable and
// varied enough to be worth replaying.
TEST(Corpus, EveryJournalReplaysTheSameToItsEnd) {
  int journals = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QMX_TEST_DATA) / "corpus")) {
    if (entry.path().extension() != ".qmj") continue;
    ++journals;
    const replay::Outcome replayed = replay::replayFile(entry.path().string());
    EXPECT_TRUE(replay::sameToTheEnd(replayed))
        << entry.path().filename() << ": " << replayed.refused << replayed.stderrText << replayed.crash << "\n"
        << replayed.screen;
  }
  // Without this an empty folder would pass, as the loop would have nothing to check.
  EXPECT_GT(journals, 0);
  resetProgramState();
}

TEST(Corpus, HoldsEveryKindOfObservation) {
  // A set, because one journal showing a kind is enough and the order in which the folder is
  // listed must not matter.
  std::set<std::string> seen;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QMX_TEST_DATA) / "corpus")) {
    if (entry.path().extension() != ".qmj") continue;
    const journal::Contents contents = contentsOf(entry.path().string());
    if (contents.header.monochrome) seen.insert("a monochrome adapter");
    if (!contents.header.args.empty()) seen.insert("a game named on the command line");
    if (!contents.finished) seen.insert("a session that did not finish");
    for (const journal::Interrupt& interrupt : recordsOf<journal::Interrupt>(contents)) {
      if (interrupt.event == journal::Event::CtrlC) seen.insert("Ctrl-C");
      if (interrupt.event == journal::Event::Hangup) seen.insert("a hang-up");
    }
    if (!recordsOf<journal::Program>(contents).empty()) seen.insert("the OS shell");
    for (const journal::File& file : recordsOf<journal::File>(contents)) {
      // A rename stands for a save, and a read counts as a load only if it returned bytes, which
      // leaves out end of file (0) and failure (-1).
      if (file.op == journal::FileRequest::Rename) seen.insert("a save");
      if (file.op == journal::FileRequest::Read && file.result > 0) seen.insert("a load");
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"a monochrome adapter", "a game named on the command line",
                                         "a session that did not finish", "Ctrl-C", "a hang-up", "the OS shell",
                                         "a save", "a load"}));
}

}  // namespace
}  // namespace qmx::journaltest
