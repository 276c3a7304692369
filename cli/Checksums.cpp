#include "cli/Checksums.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/ChecksumLines.h"
#include "cli/ExitStatus.h"
#include "cli/Translate.h"
#include "codecs/Parallel.h"
#include "commands/Streaming.h"

namespace zelvora::cli {
namespace {

// The longest line of a list that is read: far beyond any name the system opens (PATH_MAX, 4096
// bytes, twice that escaped), and a bound on what a list without line breaks costs.
constexpr std::size_t kLineBound = std::size_t{64} << 10;
constexpr std::size_t kListRead = std::size_t{64} << 10;

// What a file is read in: a piece that stays in the core's own cache between the read that fills
// it and the sum that goes through it.
constexpr std::size_t kSummedPiece = std::size_t{64} << 10;

// What the report writes to standard output is sent once it holds this much, or sooner.
constexpr std::size_t kReportBuffer = std::size_t{64} << 10;

Source open(const std::string& name) {
  return name == "-" ? Source::StandardInput() : Source::File(name);
}

std::string listNameOf(const std::string& name) {
  return QuotedName(name == "-" ? Tr("standard input") : name);
}

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lowerCase(x) == lowerCase(y);
         });
}

// ---------------------------------------------------------------------------------------------
// What is told, in order

// One thing the run tells: a file summed or checked, or a step through a list.
struct Entry {
  enum class Kind {
    sum,             // a FILE to sum
    check,           // a file a list names
    misformatted,    // a line of a list that names no file
    listUnreadable,  // a list that could not be opened
    listCutShort,    // a list that could not be read to its end
    listEnd,         // the end of a list
  };
  Kind kind = Kind::sum;
  std::string name;                // the file to sum, or the list
  std::size_t line = 0;            // the line of the list
  std::string digits;              // those the list gives
  std::optional<std::string> sum;  // the row's text of the file, once it was read
  std::string failure;             // why the file or the list could not be read
  bool missing = false;            // the file does not exist

  bool summed() const { return kind == Kind::sum || kind == Kind::check; }
};

// The FILE operands, one entry each.
class Operands {
 public:
  explicit Operands(const std::vector<std::string>& files) : files_(files) {}
  std::optional<Entry> next() {
    if (next_ == files_.size()) return std::nullopt;
    return Entry{.kind = Entry::Kind::sum, .name = files_[next_++]};
  }

 private:
  const std::vector<std::string>& files_;
  std::size_t next_ = 0;
};

// The lines of one list, each without its line feed, read a piece at a time.
class ListLines {
 public:
  explicit ListLines(Source source)
      : source_(std::move(source)), buffer_(kLineBound + kListRead, '\0') {}

  // The next line, nullopt at the end; `tooLong` for a line longer than kLineBound, which is
  // passed over. Raises IoError when the list cannot be read.
  std::optional<std::string_view> next(bool& tooLong) {
    tooLong = false;
    for (;;) {
      const std::string_view held(buffer_.data() + begin_, end_ - begin_);
      const std::size_t feed = held.find('\n', scanned_);
      if (feed != std::string_view::npos) {
        begin_ += feed + 1;
        scanned_ = 0;
        tooLong = std::exchange(skipping_, false) || feed > kLineBound;
        return tooLong ? std::string_view() : held.substr(0, feed);
      }
      if (ended_) {
        if (held.empty() && !skipping_) return std::nullopt;
        begin_ = end_;
        tooLong = std::exchange(skipping_, false) || held.size() > kLineBound;
        return tooLong ? std::string_view() : held;
      }
      scanned_ = held.size();
      if (held.size() > kLineBound) skipping_ = true;
      if (skipping_) begin_ = end_ = scanned_ = 0;
      fill();
    }
  }

 private:
  void fill() {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    const std::size_t got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    ended_ = got == 0;
  }

  Source source_;
  std::string buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::size_t scanned_ = 0;  // the bytes from begin_ known to hold no line feed
  bool skipping_ = false;    // within a line that is too long
  bool ended_ = false;
};

// The lists of --check, an entry for each line that names a file or is none, and one at the end
// of each list.
class Lists {
 public:
  Lists(const std::vector<std::string>& lists, const SumForm& form)
      : lists_(lists), reader_(form) {}

  std::optional<Entry> next() {
    for (;;) {
      if (list_ == lists_.size()) return std::nullopt;
      const std::string& name = lists_[list_];
      if (!lines_) {
        try {
          lines_.emplace(open(name));
        } catch (const IoError& failure) {
          ++list_;
          return Entry{
              .kind = Entry::Kind::listUnreadable, .name = name, .failure = failure.what()};
        }
        line_ = 0;
      }
      bool tooLong = false;
      std::optional<std::string_view> line;
      try {
        line = lines_->next(tooLong);
      } catch (const IoError& failure) {
        return endList(
            {.kind = Entry::Kind::listCutShort, .name = name, .failure = failure.what()});
      }
      if (!line) return endList({.kind = Entry::Kind::listEnd, .name = name});
      ++line_;
      if (!tooLong && line->ends_with('\r')) line->remove_suffix(1);
      if (!tooLong && (line->empty() || line->front() == '#')) continue;
      std::optional<ListedFile> listed = tooLong ? std::nullopt : reader_.read(*line);
      if (!listed) return Entry{.kind = Entry::Kind::misformatted, .name = name, .line = line_};
      return Entry{.kind = Entry::Kind::check,
                   .name = std::move(listed->name),
                   .line = line_,
                   .digits = std::move(listed->digits)};
    }
  }

 private:
  Entry endList(Entry entry) {
    lines_.reset();
    ++list_;
    return entry;
  }

  const std::vector<std::string>& lists_;
  ListLineReader reader_;  // one for all the lists: the first line read decides the spacing
  std::size_t list_ = 0;
  std::optional<ListLines> lines_;
  std::size_t line_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Summing

// Where a thread reads the pieces of the files it sums: made once, its pages touched only as far
// as reads fill them (a small file touches few).
class Room {
 public:
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // At least `size` bytes, the first `kept` of them as they were.
  void widen(std::size_t size, std::size_t kept) {
    if (size <= size_) return;
    auto wider = std::make_unique_for_overwrite<char[]>(size);
    if (kept > 0) std::memcpy(wider.get(), bytes_.get(), kept);
    bytes_ = std::move(wider);
    size_ = size;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// The row's text of the whole source, read a piece at a time into `pending` (with --text: whole,
// then converted as a paste converts it).
std::string sumOf(const ChecksumRun& run, Source& source, Room& pending) {
  const auto transformer = OpenStreaming(run.command, run.environment);
  std::string out;
  if (run.text != nullptr) {
    transformer->consume(run.text->toPane(source.holdAll()), true, out);
    return out;
  }
  pending.widen(kSummedPiece, 0);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t got = source.read(pending.data() + filled, pending.size() - filled);
    filled += got;
    const bool last = got == 0;
    if (!last && filled < pending.size()) continue;
    const std::size_t taken = transformer->consume({pending.data(), filled}, last, out);
    if (last) return out;
    std::memmove(pending.data(), pending.data() + taken, filled - taken);
    filled -= taken;
    if (filled == pending.size()) pending.widen(2 * pending.size(), filled);
  }
}

bool doesNotExist(const std::string& name) {
  struct stat status {};
  return name != "-" && stat(name.c_str(), &status) != 0 && errno == ENOENT;
}

// Sums the entry's file, or tells why it cannot be read.
void sum(const ChecksumRun& run, Entry& entry, Room& pending) {
  try {
    Source source = open(entry.name);
    entry.sum = sumOf(run, source, pending);
  } catch (const IoError& failure) {
    entry.failure = failure.what();
    entry.missing = doesNotExist(entry.name);
  }
}

// ---------------------------------------------------------------------------------------------
// Telling

class Report {
 public:
  Report(const ChecksumRun& run, Sink& sink)
      : run_(run), form_(*SumFormOf(run.command)), sink_(sink) {}

  void tell(Entry& entry) {
    switch (entry.kind) {
      case Entry::Kind::sum:
        return tellSum(entry);
      case Entry::Kind::check:
        return tellCheck(entry);
      case Entry::Kind::misformatted:
        ++misformatted_;
        if (run_.report == CheckReport::warn) {
          say(Fill(Tr("%1: %2: improperly formatted %3 checksum line"),
                   {listNameOf(entry.name), std::to_string(entry.line), form_.tag}));
        }
        return;
      case Entry::Kind::listUnreadable:
      case Entry::Kind::listCutShort:
        say(entry.failure);
        return endList(false);
      case Entry::Kind::listEnd:
        return endList(summarize(entry.name));
    }
  }

  // The report lines of --check held so far go out (the lines of the sums wait for finish()).
  void flush() {
    if (!run_.check || out_.empty()) return;
    sink_.write(out_);
    out_.clear();
  }

  // The status; the lines of the sums go out when every file was read.
  int finish() {
    if (run_.check) {
      flush();
      sink_.commit();
      return allPassed_ ? kExitDone : kExitRefused;
    }
    if (!allPassed_) return kExitInputOutput;
    sink_.write(out_);
    sink_.commit();
    return kExitDone;
  }

 private:
  void tellSum(const Entry& entry) {
    if (!entry.sum) {
      say(entry.failure);
      allPassed_ = false;
      out_.clear();
    } else if (allPassed_) {
      out_ += SumLine(form_, *entry.sum, entry.name, run_.tagged, run_.zero);
    }
  }

  void tellCheck(const Entry& entry) {
    ++checked_;
    // The verdict, in the user's language as md5sum -c gives it.
    const char* verdict = nullptr;
    if (!entry.sum) {
      if (run_.ignoreMissing && entry.missing) return;
      say(entry.failure);
      ++unreadable_;
      verdict = TrMark("FAILED open or read");
    } else if (entry.sum->starts_with(form_.prefix) &&
               equalIgnoringCase(std::string_view(*entry.sum).substr(form_.prefix.size()),
                                 entry.digits)) {
      matched_ = true;
      if (run_.report == CheckReport::quiet) return;
      verdict = TrMark("OK");
    } else {
      ++mismatched_;
      verdict = TrMark("FAILED");
    }
    if (run_.report == CheckReport::status) return;
    out_ += ReportedName(entry.name) + ": " + Tr(verdict) + "\n";
    if (out_.size() >= kReportBuffer) flush();
  }

  // The list's warnings; true when it passed.
  bool summarize(const std::string& list) {
    if (checked_ == 0) {
      say(Fill(Tr("%1: no properly formatted checksum lines found"), {listNameOf(list)}));
      return false;
    }
    if (run_.report != CheckReport::status) {
      if (misformatted_ > 0) {
        warn(misformatted_, Tr("WARNING: %1 line is improperly formatted"),
             Tr("WARNING: %1 lines are improperly formatted"));
      }
      if (unreadable_ > 0) {
        warn(unreadable_, Tr("WARNING: %1 listed file could not be read"),
             Tr("WARNING: %1 listed files could not be read"));
      }
      if (mismatched_ > 0) {
        warn(mismatched_, Tr("WARNING: %1 computed checksum did NOT match"),
             Tr("WARNING: %1 computed checksums did NOT match"));
      }
      if (run_.ignoreMissing && !matched_) {
        say(Fill(Tr("%1: no file was verified"), {listNameOf(list)}));
      }
    }
    return matched_ && unreadable_ == 0 && mismatched_ == 0 && (!run_.strict || misformatted_ == 0);
  }

  void endList(bool passed) {
    allPassed_ = allPassed_ && passed;
    checked_ = misformatted_ = unreadable_ = mismatched_ = 0;
    matched_ = false;
  }

  // The warning of one thing or of several.
  void warn(std::size_t count, const char* one, const char* several) {
    say(Fill(count == 1 ? one : several, {std::to_string(count)}));
  }

  // A message on standard error, after the lines that came before it.
  void say(const std::string& message) {
    if (run_.check) flush();
    SayOnStandardError(message);
  }

  const ChecksumRun& run_;
  const SumForm& form_;
  Sink& sink_;
  std::string out_;  // the lines of the sums, or the report lines not yet written
  bool allPassed_ = true;
  // The list being checked.
  std::size_t checked_ = 0, misformatted_ = 0, unreadable_ = 0, mismatched_ = 0;
  bool matched_ = false;
};

// ---------------------------------------------------------------------------------------------
// In order, side by side

// Entries from a source of them (Operands, Lists), summed where they name a file, and told in
// the source's order. The pool's threads take the entries and sum them, a window of them at a
// time; the calling thread alone tells them, so that every write to standard output and error,
// and a signal it raises, comes from the thread it would come from in a program of one thread.
template <typename Entries>
class InOrder {
 public:
  InOrder(const ChecksumRun& run, Entries& entries, Report& report)
      : run_(run), entries_(entries), report_(report) {}

  // `files`: the most files there are to sum.
  void run(std::size_t files) {
    // --text holds each file whole, mapped, which is done one file at a time.
    const std::size_t helpers =
        files < 2 || run_.text != nullptr ? 0 : std::min(StartParallelWorkers(), files);
    if (helpers == 0) return runHere();
    window_ = std::max<std::size_t>(16, 8 * helpers);
    // The first job runs on the calling thread, which tells; the others take and sum.
    RunParallel(helpers + 1, [&](std::size_t job) { job == 0 ? tellAll() : take(); });
  }

 private:
  struct Slot {
    Entry entry;
    bool done = false;
  };

  void runHere() {
    Room pending;
    while (std::optional<Entry> entry = entries_.next()) {
      if (entry->summed()) sum(run_, *entry, pending);
      report_.tell(*entry);
      report_.flush();
    }
  }

  // On the calling thread: tells each entry once it is done, in order.
  void tellAll() {
    try {
      std::unique_lock state(state_);
      for (;;) {
        done_.wait(state, [&] {
          return failure_ || (!slots_.empty() && slots_.front().done) ||
                 (allTaken_ && slots_.empty());
        });
        if (failure_) std::rethrow_exception(failure_);
        if (slots_.empty()) return;
        while (!slots_.empty() && slots_.front().done) {
          Entry entry = std::move(slots_.front().entry);
          slots_.pop_front();
          room_.notify_one();
          state.unlock();
          report_.tell(entry);
          state.lock();
        }
        state.unlock();
        report_.flush();
        state.lock();
      }
    } catch (...) {
      stop(std::current_exception());
      throw;
    }
  }

  // On a thread of the pool: takes the next entry while the window has room, and sums it.
  void take() {
    Room pending;
    for (;;) {
      // One thread at a time takes an entry, so that they come in order, and standard input is
      // summed by the thread that took it before the next entry is taken (a list on standard
      // input is read no further meanwhile).
      std::unique_lock taking(taking_);
      Slot* slot = nullptr;
      try {
        {
          std::unique_lock state(state_);
          room_.wait(state, [&] { return stopped_ || allTaken_ || slots_.size() < window_; });
          if (stopped_ || allTaken_) return;
        }
        std::optional<Entry> entry = entries_.next();
        std::lock_guard state(state_);
        if (!entry) {
          allTaken_ = true;
          room_.notify_all();
          done_.notify_one();
          return;
        }
        const bool summed = entry->summed();
        slots_.push_back({std::move(*entry), !summed});
        if (!summed) {
          done_.notify_one();
          continue;
        }
        slot = &slots_.back();
      } catch (...) {
        return stop(std::current_exception());
      }
      if (slot->entry.name != "-") taking.unlock();
      try {
        sum(run_, slot->entry, pending);
      } catch (...) {
        return stop(std::current_exception());
      }
      std::lock_guard state(state_);
      slot->done = true;
      done_.notify_one();
    }
  }

  void stop(std::exception_ptr failure) {
    std::lock_guard state(state_);
    if (!failure_) failure_ = failure;
    stopped_ = true;
    room_.notify_all();
    done_.notify_one();
  }

  const ChecksumRun& run_;
  Entries& entries_;
  Report& report_;
  std::size_t window_ = 0;
  std::mutex taking_;
  std::mutex state_;              // guards what follows
  std::condition_variable done_;  // the calling thread waits for the first entry to be done
  std::condition_variable room_;  // the thread that takes waits for room in the window
  std::deque<Slot> slots_;        // taken and not yet told, in order (a deque keeps them in place)
  bool allTaken_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

bool SumsFiles(const Command& command) {
  return SumFormOf(command) != nullptr;
}

int RunChecksums(const ChecksumRun& run, Sink& sink) {
  const std::vector<std::string> files =
      run.files.empty() ? std::vector<std::string>{"-"} : run.files;
  Report report(run, sink);
  if (run.check) {
    Lists lists(files, *SumFormOf(run.command));
    InOrder(run, lists, report).run(SIZE_MAX);
  } else {
    Operands operands(files);
    InOrder(run, operands, report).run(files.size());
  }
  return report.finish();
}

}  // namespace zelvora::cli
