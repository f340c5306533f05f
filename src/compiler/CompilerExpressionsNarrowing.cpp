// Narrowing: when only the low bytes of an integer operation's result reach the destination of
// the construct around it, the code generator may compute it in the destination's width. Each
// operator records a frame (its kind and the instructions it made) in the list of the innermost
// context; frames whose operator needs the full width of its operands take narrowing away from
// what they read, and when the context closes the frames that keep it mark their instructions.

#include "compiler/DedavICompiler.h"

namespace dedavi {

namespace {

constexpr int32_t kOpen = TCodeFrame::kOpenGroup;
constexpr int32_t kClose = TCodeFrame::kCloseGroup;

bool StartsNarrowed(int32_t kind) {
  return kind == 6 || kind == 7 || kind == 8 || kind == 11 || kind == 12 || kind == 15 || kind == 16;
}

// Index of the group mark matching the close mark at `close`, walking back; -1 when none.
int MatchingOpen(const TOptimiztionLst& frames, int close) {
  int depth = 0;
  for (int i = close; i >= 0; --i) {
    if (frames[static_cast<size_t>(i)].Kind == kClose) ++depth;
    if (frames[static_cast<size_t>(i)].Kind == kOpen && --depth == 0) return i;
  }
  return -1;
}

// Index of the close mark matching the open mark at `open`; frames.Count() when none.
int MatchingClose(const TOptimiztionLst& frames, int open) {
  int depth = 0;
  for (size_t i = static_cast<size_t>(open); i < frames.Count(); ++i) {
    if (frames[i].Kind == kOpen) ++depth;
    if (frames[i].Kind == kClose && --depth == 0) return static_cast<int>(i);
  }
  return static_cast<int>(frames.Count());
}

}  // namespace

void TDedavICompiler::OpenNarrowing(TIntermObj* destination) {
  Destinations.push_back(destination);
  FrameLists.emplace_back();
}

void TDedavICompiler::CloseNarrowing() {
  if (FrameLists.size() <= 1) return;
  MarkNarrowed(FrameLists.back());
  FrameLists.pop_back();
  if (!Destinations.empty()) Destinations.pop_back();
}

TCodeFrame& TDedavICompiler::AddFrame(int32_t kind, int32_t first, int32_t last) {
  const bool narrowed = StartsNarrowed(kind);
  bool keeps = narrowed;
  if (kind >= 4 && kind <= 14) {
    WalkBackOnAppend(kind);
    TOptimiztionLst& frames = FrameLists.back();
    if (kind == 11) {
      // "<<" keeps narrowing only when what it stands in computes no wider than it.
      for (int i = static_cast<int>(frames.Count()) - 1; i >= 0; --i) {
        const int32_t k = frames[static_cast<size_t>(i)].Kind;
        if (k == kOpen) continue;
        if (k == kClose) {
          i = MatchingOpen(frames, i) - 1;  // the group and one frame more
          continue;
        }
        if (k >= 0) {
          if (k < 11) keeps = false;
          break;
        }
      }
    }
  }
  TCodeFrame& frame = FrameLists.back().Add(kind, first, last);
  frame.Narrowing = keeps;
  return frame;
}

// Operators that need their operands in full ("&&", "||", comparisons, ">>", "/", "%") take
// narrowing away from the frames they read.
void TDedavICompiler::WalkBackOnAppend(int32_t kind) {
  if (kind != 4 && kind != 5 && kind != 9 && kind != 10 && kind != 14) return;
  TOptimiztionLst& frames = FrameLists.back();
  int32_t level = kind == 10 ? 11 : kind;
  int openGroups = 0;
  for (int i = static_cast<int>(frames.Count()) - 1; i >= 0; --i) {
    TCodeFrame& frame = frames[static_cast<size_t>(i)];
    if (frame.Kind == kClose) {
      level -= 20;
      ++openGroups;
      continue;
    }
    if (frame.Kind == kOpen) {
      if (openGroups == 0) break;
      level += 20;
      --openGroups;
      continue;
    }
    if (frame.Kind < 0) continue;
    if (frame.Kind < level) break;
    frame.Narrowing = false;
  }
}

void TDedavICompiler::MarkNarrowed(TOptimiztionLst& frames) {
  const int count = static_cast<int>(frames.Count());
  // A group read through "*" or "!" computes an address or a truth value: all of it in full,
  // and the load through the address computed there.
  for (int i = 0; i + 1 < count; ++i) {
    if (frames[static_cast<size_t>(i)].Kind != 17 || frames[static_cast<size_t>(i + 1)].Kind != kOpen) continue;
    const int close = MatchingClose(frames, i + 1);
    for (int j = i + 1; j <= close && j < count; ++j) {
      frames[static_cast<size_t>(j)].Narrowing = false;
      if (frames[static_cast<size_t>(j)].Kind == kClose && j + 1 < count &&
          frames[static_cast<size_t>(j + 1)].Kind == 16)
        frames[static_cast<size_t>(j + 1)].Narrowing = false;
    }
  }
  // Everything before a "?" in its group is the condition: computed in full.
  bool condition = false;
  int depth = 0;
  for (int i = count - 1; i >= 0; --i) {
    TCodeFrame& frame = frames[static_cast<size_t>(i)];
    if (!condition) {
      if (frame.Kind == 3) {
        condition = true;
        depth = 0;
      }
      continue;
    }
    if (frame.Kind == kClose) {
      ++depth;
    } else if (frame.Kind == kOpen) {
      if (depth == 0) {
        condition = false;
        continue;
      }
      --depth;
    }
    frame.Narrowing = false;
  }
  const int32_t instructions = Mir().Count();
  for (int i = 0; i < count; ++i) {
    const TCodeFrame& frame = frames[static_cast<size_t>(i)];
    if (!frame.Narrowing) continue;
    for (int32_t k = std::max(frame.First, 0); k < frame.Last && k < instructions; ++k) {
      TinstMIR* ins = Mir()[k];
      if (ins->Kind != mkOperation || !ins->Dest) continue;
      if (ins->Dest->EffectiveWidth < Layout.SizeOf(ins->Dest)) ins->OpTyped = false;
    }
  }
}

}  // namespace dedavi
