#pragma once

class TformMain;

namespace TestSupport {

class ModalWatcher;
struct PageValues;

// Shows the main window; its start-up prompt gets values and "OK". Returns once
// the start-up (prompt and first account list) is over.
void showConnected(TformMain &window, ModalWatcher &watcher, const PageValues &values);

// Picks an item from a drop-down list as a person does with the keyboard: drop
// the list down, move to the item, Return. Close-up handlers have run, and what
// they started has ended, on return.
void chooseModule(TformMain &window, int index);
void chooseAccount(TformMain &window, int row);

// Waits until the window's session has nothing under way; a failure's box has
// been shown by then. True unless it was still running after a long while.
[[nodiscard]] bool waitIdle(TformMain &window);

// Clicks "GO" and waits for its end.
void pressGo(TformMain &window);

} // namespace TestSupport
