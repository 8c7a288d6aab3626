// The main-thread queue: posting and sending across threads, requests, timers,
// the loop functions, the default window procedure and the display's events.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "classlib/SysUtils.h"
#include "tests/user/UserHelpers.h"

namespace UserTest {
namespace {

// The test thread acts as the main thread and runs the loop, while worker threads post messages,
// send them or hand over functions to run there. The loop is driven by ProcessMessages, by
// Headless::PumpUntil when the end depends on a worker's flag, or by GetMessageA directly. A
// worker that sends or waits gets its answer only while that loop runs, so those tests pump first
// and join afterwards. Many tests use message-only windows to leave painting out; the later ones
// use top-level windows to follow system commands, display events and keys through the same queue.
class Queue : public UserTestBase {};

TEST_F(Queue, PostFromAnotherThreadWakesAWaitingLoop) {
    HWND M = Make(HWND_MESSAGE, 0, 0, 0, 0);
    constexpr int Count = 50;
    std::thread Worker([&] {
        for (int I = 0; I < Count; ++I) ASSERT_TRUE(PostMessageA(M, WM_USER + 1, WPARAM(I), 0));
        // Called on the worker, yet it ends the main thread's loop. Being queued after the 50
        // posts, it cannot cut them short.
        PostQuitMessage(7);
    });
    MSG Msg;
    std::vector<WPARAM> Got;
    // GetMessageA returns 0 for WM_QUIT, which ends the loop with Msg still holding the quit and
    // its exit code.
    while (GetMessageA(&Msg, 0, 0, 0) > 0) {
        TranslateMessage(&Msg);
        DispatchMessageA(&Msg);
    }
    Worker.join();
    EXPECT_EQ(Msg.message, WM_QUIT);
    EXPECT_EQ(Msg.wParam, 7u);
    for (const TEntry& E : Log.For(M, WM_USER + 1)) Got.push_back(E.WParam);
    ASSERT_EQ(Got.size(), size_t(Count));
    for (int I = 0; I < Count; ++I) EXPECT_EQ(Got[size_t(I)], WPARAM(I));  // in order
}

TEST_F(Queue, SendFromAnotherThreadRunsOnTheMainThread) {
    std::thread::id HandlerThread;
    HWND M = Make(HWND_MESSAGE, 0, 0, 0, 0);
    Log.Hook = [&](HWND, TMessage& Msg) {
        if (Msg.Msg == WM_USER) {
            HandlerThread = std::this_thread::get_id();
            // Becomes the return value of the worker's SendMessageA: 21 * 2 = 42.
            Msg.Result = LRESULT(Msg.WParam * 2);
            return true;
        }
        // Thrown on the main thread but expected in the worker, out of its SendMessageA call. The
        // loop that ran the handler must not see it.
        if (Msg.Msg == WM_USER + 1) throw std::runtime_error("from the handler");
        return false;
    };
    std::atomic<bool> Done{false};
    // Result and Caught can be plain variables because they are read only after the join. Done is
    // polled while the worker runs, so it is atomic.
    LRESULT Result = 0;
    bool Caught = false;
    std::thread Worker([&] {
        Result = SendMessageA(M, WM_USER, 21, 0);
        try {
            SendMessageA(M, WM_USER + 1, 0, 0);
        } catch (const std::runtime_error&) {
            Caught = true;
        }
        Done = true;
    });
    // Joining first would deadlock: the worker waits in SendMessageA for a handler that only this
    // loop can run.
    EXPECT_TRUE(Headless::PumpUntil([&] { return Done.load(); }));
    Worker.join();
    EXPECT_EQ(Result, 42);
    EXPECT_TRUE(Caught);
    EXPECT_EQ(HandlerThread, std::this_thread::get_id());
}

TEST_F(Queue, RequestsRunInOrderOnTheMainThread) {
    // Filled from both threads without a lock. The worker adds 3 only after RunOnMainThread has
    // returned, when the main thread has finished with 1 and 2.
    std::vector<int> Ran;
    std::atomic<bool> Done{false};
    bool LoopRefused = false;
    std::thread Worker([&] {
        // The loop is the main thread's: elsewhere it refuses rather than run handlers there.
        MSG Msg;
        // The error is read straight after the refusal and on the same thread, since the last
        // error is kept per thread.
        LoopRefused = !PeekMessageA(&Msg, 0, 0, 0, PM_REMOVE) && GetLastError() == ERROR_INVALID_THREAD_ID;
        PostToMainThread([&] { Ran.push_back(1); });
        RunOnMainThread([&] { Ran.push_back(2); });  // waits: 1 has run before it
        Ran.push_back(3);
        Done = true;
        // Makes the waiting loop check Done again, which is why the flag is set first.
        WakeMainThread();
    });
    EXPECT_TRUE(Headless::PumpUntil([&] { return Done.load(); }));
    Worker.join();
    EXPECT_EQ(Ran, std::vector<int>({1, 2, 3}));
    EXPECT_TRUE(LoopRefused);
    // On the main thread itself it runs at once.
    RunOnMainThread([&] { Ran.push_back(4); });
    // No loop has run since the call, so 4 is there only if the function ran before
    // RunOnMainThread returned.
    EXPECT_EQ(Ran.back(), 4);
}

TEST_F(Queue, TimersFireFromTheLoopUntilKilled) {
    HWND M = Make(HWND_MESSAGE, 0, 0, 0, 0);
    // For a window's timer the return value is the id passed in, and WM_TIMER carries that id in
    // WParam.
    ASSERT_EQ(SetTimer(M, 5, 1), 5u);
    EXPECT_TRUE(Headless::PumpUntil([&] { return Log.Count(M, WM_TIMER) >= 3; }));
    for (const TEntry& E : Log.For(M, WM_TIMER)) EXPECT_EQ(E.WParam, 5u);
    // However overdue, a timer fires once per ProcessMessages call.
    Log.Clear();
    ProcessMessages();
    // At most one, not exactly one: the next tick may not be due yet.
    EXPECT_LE(Log.Count(M, WM_TIMER), 1u);
    ASSERT_TRUE(KillTimer(M, 5));
    EXPECT_FALSE(KillTimer(M, 5));
    Log.Clear();
    // Thirty periods of the 1 ms timer, so one that survived KillTimer would certainly be due.
    WaitMessageTimeout(30);
    ProcessMessages();
    EXPECT_EQ(Log.Count(M, WM_TIMER), 0u);
    // A destroyed window's timers go with it.
    SetTimer(M, 6, 10);
    DestroyWindow(M);
    // FALSE means there was no such timer left to kill, so destroying the window had already
    // removed it.
    EXPECT_FALSE(KillTimer(M, 6));
}

TEST_F(Queue, ProcessMessagesStopsAtQuit) {
    HWND M = Make(HWND_MESSAGE, 0, 0, 0, 0);
    PostMessageA(M, WM_USER, 1, 0);
    // The quit keeps its place between the two posts. The first ProcessMessages call delivers
    // message 1, takes the quit and returns false with code 3; the second finds message 2 still
    // queued and returns true.
    PostQuitMessage(3);
    PostMessageA(M, WM_USER, 2, 0);
    int Code = 0;
    EXPECT_FALSE(ProcessMessages(&Code));
    EXPECT_EQ(Code, 3);
    ASSERT_EQ(Log.For(M, WM_USER).size(), 1u);
    EXPECT_TRUE(ProcessMessages());
    EXPECT_EQ(Log.For(M, WM_USER).size(), 2u);
}

TEST_F(Queue, PeekFiltersByWindowAndRange) {
    HWND A = Make(HWND_MESSAGE, 0, 0, 0, 0);
    HWND B = Make(HWND_MESSAGE, 0, 0, 0, 0);
    PostMessageA(A, WM_USER, 0, 0);
    PostMessageA(B, WM_USER + 5, 0, 0);
    MSG Msg;
    // Skips A's older message because of the window filter, and PM_NOREMOVE leaves B's in the
    // queue for the next call to find.
    ASSERT_TRUE(PeekMessageA(&Msg, B, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(Msg.hwnd, B);
    // Matches by number alone: A's WM_USER is older but just below the range, so B's WM_USER + 5
    // is taken.
    ASSERT_TRUE(PeekMessageA(&Msg, 0, WM_USER + 1, WM_USER + 9, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_USER + 5u);
    EXPECT_FALSE(PeekMessageA(&Msg, B, 0, 0, PM_REMOVE));
    // The filtered calls passed over A's message without losing it.
    ASSERT_TRUE(PeekMessageA(&Msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(Msg.hwnd, A);
}

TEST_F(Queue, MessageOnlyWindowsGetMessagesButNeverShow) {
    // WS_VISIBLE is requested on purpose and must have no effect, just like the ShowWindow call
    // below.
    HWND M = Make(HWND_MESSAGE, 0, 0, 10, 10, WS_VISIBLE);
    ASSERT_NE(M, 0u);
    // HWND_MESSAGE marks the kind of window and is not reported as its parent.
    EXPECT_EQ(GetParent(M), 0u);
    EXPECT_FALSE(IsWindowVisible(M));
    ShowWindow(M, SW_SHOW);
    EXPECT_FALSE(IsWindowVisible(M));
    EXPECT_FALSE(Headless::WindowInfo(M).Exists);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), 0u);
    EXPECT_EQ(SendMessageA(M, WM_USER, 0, 0), 0);
    PostMessageA(M, WM_USER, 0, 0);
    InvalidateRect(M, nullptr, TRUE);
    ProcessMessages();
    // One sent and one posted: both ways reach the window, while the invalidation leads to no
    // paint.
    EXPECT_EQ(Log.Count(M, WM_USER), 2u);
    EXPECT_EQ(Log.Count(M, WM_PAINT), 0u);
    EXPECT_EQ(SetFocus(M), 0u);
}

TEST_F(Queue, DefaultWindowProcedureCarriesOutSystemCommands) {
    HWND Top = MakeTop(100, 100, 200, 150);
    HWND Child = Make(Top, 0, 0, 10, 10);
    Log.Clear();
    SendMessageA(Child, WM_SYSCOMMAND, SC_MAXIMIZE, 0);  // a child's command acts on its top-level window
    EXPECT_TRUE(IsZoomed(Top));
    // Kept to compare after the loop has run: the display's confirmation of the new state must not
    // add a second WM_SIZE.
    auto Size = Log.For(Top, WM_SIZE);
    ASSERT_FALSE(Size.empty());
    EXPECT_EQ(Size.back().WParam, SIZE_MAXIMIZED);
    // Width is in the low word and height in the high word. 1024 by 768 is what the headless
    // display gives a maximized window.
    EXPECT_EQ(Size.back().LParam, MAKELPARAM(1024, 768));
    ProcessMessages();  // the display agrees; nothing more happens
    EXPECT_EQ(Headless::WindowInfo(Top).State, Backend::TShowState::Maximized);
    EXPECT_EQ(Headless::WindowInfo(Top).Width, 1024);
    EXPECT_EQ(Log.For(Top, WM_SIZE).size(), Size.size());

    SendMessageA(Top, WM_SYSCOMMAND, SC_RESTORE, 0);
    RECT R;
    GetWindowRect(Top, &R);
    EXPECT_EQ(R.left, 100);
    // Left 100 plus the original width of 200, so the bounds from before maximizing were
    // remembered.
    EXPECT_EQ(R.right, 300);
    EXPECT_EQ(Log.For(Top, WM_SIZE).back().WParam, SIZE_RESTORED);
    // SC_MINIMIZE is 0xF020, so this sends 0xF023. A handler comparing the whole value would miss
    // it.
    SendMessageA(Top, WM_SYSCOMMAND, SC_MINIMIZE | 3, 0);  // the low four bits do not count
    EXPECT_TRUE(IsIconic(Top));
    EXPECT_EQ(Log.For(Top, WM_SIZE).back().WParam, SIZE_MINIMIZED);
    SendMessageA(Top, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);  // harmless
    SendMessageA(Top, WM_SYSCOMMAND, SC_KEYMENU, 0);
    ProcessMessages();
    EXPECT_EQ(Headless::WindowInfo(Top).State, Backend::TShowState::Minimized);
    EXPECT_TRUE(IsWindow(Top));

    // Sent to the child, but WM_CLOSE arrives at Top, and the default handling of that destroys
    // the window even while it is minimized.
    SendMessageA(Child, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(Log.Count(Top, WM_CLOSE), 1u);
    EXPECT_FALSE(IsWindow(Top));
}

TEST_F(Queue, DisplayEventsReachTheWindows) {
    HWND Top = MakeTop(10, 10, 100, 80);
    Log.Clear();
    // Acts as the display moving and resizing the window. The window layer hears of it when the
    // loop runs.
    Headless::RequestBounds(Top, 20, 30, 120, 90);
    ProcessMessages();
    EXPECT_EQ(Log.For(Top, WM_MOVE).back().LParam, MAKELPARAM(20, 30));
    EXPECT_EQ(Log.For(Top, WM_SIZE).back().LParam, MAKELPARAM(120, 90));
    EXPECT_EQ(Headless::Snapshot(Top).Width, 120);  // repainted and presented at the new size

    Headless::RequestShowState(Top, Backend::TShowState::Minimized);
    ProcessMessages();
    EXPECT_TRUE(IsIconic(Top));
    EXPECT_EQ(Log.For(Top, WM_SIZE).back().WParam, SIZE_MINIMIZED);

    // Closing: a handler may refuse; otherwise the default destroys the window.
    bool Refuse = true;
    // Returning true withholds WM_CLOSE from the default procedure, which would destroy the
    // window. Refuse is captured by reference, so changing it below changes the hook's answer.
    Log.Hook = [&](HWND, TMessage& M) { return M.Msg == WM_CLOSE && Refuse; };
    Headless::RequestClose(Top);
    ProcessMessages();
    EXPECT_TRUE(IsWindow(Top));
    Refuse = false;
    Headless::RequestClose(Top);
    ProcessMessages();
    EXPECT_FALSE(IsWindow(Top));
    EXPECT_FALSE(Headless::WindowInfo(Top).Exists);
}

TEST_F(Queue, LostDisplayRaisesOnEveryLoopCall) {
    MakeTop(0, 0, 10, 10);
    Headless::LoseDisplay("connection closed");
    // Two rounds show that the loss is lasting: the first exception does not use it up.
    for (int I = 0; I < 2; ++I) {
        try {
            ProcessMessages();
            // Reached only if ProcessMessages returned normally, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const SysUtils::Exception& E) {
            EXPECT_NE(E.Message().find("connection closed"), std::string::npos);
        }
    }
    MSG Msg;
    // With an empty queue and no display to wake it, this call would otherwise wait forever.
    EXPECT_THROW(GetMessageA(&Msg, 0, 0, 0), SysUtils::Exception);
}

TEST_F(Queue, TranslateMessageMakesCharactersOfKeyPresses) {
    HWND Top = MakeTop(0, 0, 50, 50);
    // Keys go to the focus window, so without this the expected list could not be met.
    ASSERT_EQ(GetFocus(), Top);
    Log.Clear();
    Headless::Key('A', 'a');
    Headless::Key(VK_SHIFT);  // no character
    ProcessMessages();
    // WM_CHAR comes before the key-up although both key events were queued first, so the character
    // is delivered ahead of waiting input. Shift gives only its down and up.
    std::vector<std::pair<HWND, UINT>> Expected = {
        {Top, WM_KEYDOWN}, {Top, WM_CHAR}, {Top, WM_KEYUP}, {Top, WM_KEYDOWN}, {Top, WM_KEYUP}};
    EXPECT_EQ(Log.Of({WM_KEYDOWN, WM_KEYUP, WM_CHAR}), Expected);
    EXPECT_EQ(Log.For(Top, WM_CHAR).at(0).WParam, WPARAM('a'));
}

}  // namespace
}  // namespace UserTest
