#pragma once

// For tests only: lets a test play the other board type without a real board,
// and see how much the path-pattern generators and the hatcher have made.
// The override is process-wide; a test that sets it resets it when it ends.
namespace SundrelTesting {

void SetCMTypeOverride(int boardType);
void ClearCMTypeOverride();

// The points the path-pattern generators (DissimilationGen) have handed out
// since the library was loaded, in every thread; a test takes the difference
// across what it does.
long long PatternPointsMade();
// The points the fill hatcher (FillMarkTool) has handed out, counted alike.
long long FillPointsMade();

} // namespace SundrelTesting
