#pragma once

// For tests only: lets a test play the other board type without a real board.
// The override is process-wide; a test that sets it resets it when it ends.
namespace SundrelTesting {

void SetCMTypeOverride(int boardType);
void ClearCMTypeOverride();

} // namespace SundrelTesting
