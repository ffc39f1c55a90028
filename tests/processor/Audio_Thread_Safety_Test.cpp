// The audio callbacks of every benchmark case, at every rate and prepared block size the benchmark uses, allocate
// nothing, take no lock and make no system call once the processor is prepared: in double and single precision, on
// host blocks of the prepared size, longer than it, odd-sized and of one sample, and in the host's bypass.
//
// Locks are counted by interposed pthread functions (an uncontended lock never reaches the kernel) and by the C
// library's random-number functions, whose state lock is not a pthread one. System calls are
// caught by running the callbacks in a forked child under a seccomp filter that traps every system call but the
// child's own exit; the trap reports the call's number and a backtrace, and no privilege is needed.

#include "dsp/Buffer_View.h"
#include "support/Allocation_Counter.h"
#include "support/Chain_Cases.h"
#include "support/Chain_Helpers.h"
#include "support/Lock_Counter.h"

#include <gtest/gtest.h>

#include <execinfo.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <thread>

using namespace corvane_test;

namespace corvane_test
{
void PrintTo(const Chain_Case& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace corvane_test

namespace
{
// Host-side memory for the callbacks, sized before the checked region.
struct Host_Side
{
    explicit Host_Side(int prepared)
        : lengths{prepared, 2 * prepared + 3, 37, 1}, doubles(2, 2 * prepared + 3), floats(2, 2 * prepared + 3)
    {
    }

    // The prepared size; a longer block, which the processor splits; an odd size; a single sample.
    std::array<int, 4> lengths;
    juce::AudioBuffer<double> doubles;
    juce::AudioBuffer<float> floats;
    juce::AudioBuffer<double> doubleView;
    juce::AudioBuffer<float> floatView;
    juce::MidiBuffer midi;
    double phase = 0.0;
};

template <typename Sample> void fill(juce::AudioBuffer<Sample>& block, double& phase)
{
    for (int i = 0; i < block.getNumSamples(); ++i, phase += 0.031)
    {
        block.setSample(0, i, static_cast<Sample>(0.5 * std::sin(phase)));
        block.setSample(1, i, static_cast<Sample>(0.4 * std::sin(phase * 1.3)));
    }
}

// Plays host blocks of `length` samples, alternately in double and single precision.
void playBlocks(Kavo_Plugin_Template& processor, Host_Side& host, int length, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        referTo(host.doubleView, host.doubles.getArrayOfWritePointers(), 2, 0, length);
        fill(host.doubleView, host.phase);
        processor.processBlock(host.doubleView, host.midi);

        referTo(host.floatView, host.floats.getArrayOfWritePointers(), 2, 0, length);
        fill(host.floatView, host.phase);
        processor.processBlock(host.floatView, host.midi);
    }
}

// The callbacks a host makes while playing: enough audio in each shape for switch fades to finish and the steady
// state to run.
void runCallbacks(Kavo_Plugin_Template& processor, Host_Side& host)
{
    for (const int length : host.lengths)
    {
        playBlocks(processor, host, length, length == 1 ? 64 : juce::jmax(3, 4096 / length));
        processor.processBlockBypassed(host.doubleView, host.midi);
        processor.processBlockBypassed(host.floatView, host.midi);
    }
}

// Each benchmark shape in turn, twice: a fresh instance given the case's settings before prepareToPlay, as the
// benchmark does (every stage is ready from the first block), and one given them between two callbacks, as a host's
// automation would (the first block takes the switches up). Each is handed to check with the host memory it will use.
void forEachShape(const Chain_Case& chainCase,
                  const std::function<void(Kavo_Plugin_Template&, Host_Side&, const std::string&)>& check)
{
    for (const int rate : Bench_Rates)
        for (const int prepared : Bench_Block_Sizes)
            for (const bool settingsFirst : {true, false})
            {
                auto processor = makeProcessor();
                if (settingsFirst)
                    applyCase(*processor, chainCase);
                prepare(*processor, rate, prepared);
                processor->editorOpen = 1; // the meters run too
                if (!settingsFirst)
                    applyCase(*processor, chainCase);
                Host_Side host(prepared);
                check(*processor, host,
                      std::to_string(rate) + " Hz, prepared for " + std::to_string(prepared) + ", settings " +
                          (settingsFirst ? "before prepareToPlay" : "changed while playing"));
            }
}

// System-call trap ------------------------------------------------------------------------------------------------

// Written by the trapped child, read by the parent: shared memory, so the child reports without a system call.
struct Trap_Record
{
    volatile long syscallNumber;
    volatile int depth;
    void* frames[48];
};

Trap_Record* trapRecord = nullptr;

void onTrappedSystemCall(int, siginfo_t* info, void*)
{
    trapRecord->syscallNumber = info->si_syscall;
    trapRecord->depth = backtrace(trapRecord->frames, 48);
    syscall(SYS_exit_group, 3);
}

enum class Trap_Outcome
{
    Clean,
    SystemCall,
    Unavailable,
    Failed
};

const char* systemCallName(long number)
{
    switch (number)
    {
    case SYS_read:
        return "read";
    case SYS_write:
        return "write";
    case SYS_openat:
        return "openat";
    case SYS_mmap:
        return "mmap";
    case SYS_munmap:
        return "munmap";
    case SYS_mprotect:
        return "mprotect";
    case SYS_madvise:
        return "madvise";
    case SYS_brk:
        return "brk";
    case SYS_futex:
        return "futex";
    case SYS_sched_yield:
        return "sched_yield";
    case SYS_nanosleep:
        return "nanosleep";
    case SYS_clock_nanosleep:
        return "clock_nanosleep";
    case SYS_clock_gettime:
        return "clock_gettime";
    case SYS_getpid:
        return "getpid";
    case SYS_gettid:
        return "gettid";
    case SYS_ioctl:
        return "ioctl";
    case SYS_poll:
        return "poll";
    default:
        return "?";
    }
}

// Runs work in a forked child whose every system call but its exit is trapped. On a trap, report names the call and
// where it came from (the child is a copy of this process, so its return addresses resolve here).
Trap_Outcome runWithoutSystemCalls(const std::function<void()>& work, std::string& report)
{
#if defined(__x86_64__)
    void* page = mmap(nullptr, sizeof(Trap_Record), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return Trap_Outcome::Unavailable;
    trapRecord = new (page) Trap_Record{-1, 0, {}};

    // The unwinder loads on the first backtrace; load it here, not in the trap handler.
    void* warm[2];
    backtrace(warm, 2);

    const pid_t child = fork();
    if (child == 0)
    {
        // A wait that never returns still ends the child.
        alarm(60);
        struct sigaction action
        {
        };
        action.sa_sigaction = &onTrappedSystemCall;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSYS, &action, nullptr);

        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            syscall(SYS_exit_group, 4);

        work();
        syscall(SYS_exit_group, 0);
    }

    Trap_Outcome outcome = Trap_Outcome::Failed;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
    {
        report = "could not run the child";
    }
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    {
        outcome = Trap_Outcome::Clean;
    }
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
    {
        outcome = Trap_Outcome::Unavailable;
        report = "seccomp filters are not available here";
    }
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
    {
        outcome = Trap_Outcome::SystemCall;
        std::ostringstream out;
        out << "system call " << trapRecord->syscallNumber << " (" << systemCallName(trapRecord->syscallNumber)
            << ") on the audio thread, from:\n";
        const int depth = trapRecord->depth;
        if (char** symbols = backtrace_symbols(trapRecord->frames, depth))
        {
            // The first frames are the trap handler and the kernel's signal return.
            for (int i = 0; i < depth; ++i)
                out << "  " << symbols[i] << '\n';
            std::free(symbols);
        }
        out << "(addr2line -Cfe <binary> <offset> names a frame of a binary without exported symbols)\n";
        report = out.str();
    }
    else
    {
        report = WIFSIGNALED(status) ? "the child ended on signal " + std::to_string(WTERMSIG(status))
                                     : "the child exited with " + std::to_string(WEXITSTATUS(status));
    }

    trapRecord = nullptr;
    munmap(page, sizeof(Trap_Record));
    return outcome;
#else
    (void)work;
    report = "the system-call trap is written for x86-64";
    return Trap_Outcome::Unavailable;
#endif
}

// Tests -----------------------------------------------------------------------------------------------------------

class Benchmark_Case : public ::testing::TestWithParam<Chain_Case>
{
};

TEST_P(Benchmark_Case, audio_callbacks_allocate_nothing_and_take_no_lock)
{
    if (!countsEveryAllocation() || !countsLocks())
        GTEST_SKIP() << "allocation and lock counting need the plain (unsanitised) build";

    forEachShape(GetParam(),
                 [](Kavo_Plugin_Template& processor, Host_Side& host, const std::string& shape)
                 {
                     Scoped_Allocation_Count allocations;
                     Scoped_Lock_Count locks;
                     runCallbacks(processor, host);
                     EXPECT_EQ(allocations.count(), 0u) << shape;
                     EXPECT_EQ(locks.count(), 0u) << shape;
                 });
}

TEST_P(Benchmark_Case, audio_callbacks_make_no_system_call)
{
    if (!countsEveryAllocation())
        GTEST_SKIP() << "sanitizer runtimes make system calls of their own";

    forEachShape(GetParam(),
                 [](Kavo_Plugin_Template& processor, Host_Side& host, const std::string& shape)
                 {
                     std::string report;
                     const auto outcome = runWithoutSystemCalls([&] { runCallbacks(processor, host); }, report);
                     if (outcome == Trap_Outcome::Unavailable)
                         GTEST_SKIP() << report;
                     EXPECT_TRUE(outcome == Trap_Outcome::Clean) << shape << ": " << report;
                 });
}

// Each switch of "Analog Flavor" or "EQ Select" while playing changes the response on the audio thread and starts a
// cross-fade; some switches land inside the fade of the one before.
constexpr int Flavor_Switches = 14;

int blocksAfterSwitch(int step)
{
    return step % 3 == 0 ? 1 : 12;
}

TEST(AnalogFlavorSwitch, switching_responses_while_playing_allocates_nothing_and_takes_no_lock)
{
    if (!countsEveryAllocation() || !countsLocks())
        GTEST_SKIP() << "allocation and lock counting need the plain (unsanitised) build";

    for (const int rate : Bench_Rates)
        for (const int prepared : Bench_Block_Sizes)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, prepared for " << prepared);
            auto processor = makeProcessor();
            prepare(*processor, rate, prepared);
            processor->editorOpen = 1;
            Host_Side host(prepared);
            playBlocks(*processor, host, prepared, 2);

            for (int step = 0; step < Flavor_Switches; ++step)
            {
                // The host's side of a parameter change may allocate; only the callbacks are counted.
                setPlain(*processor, "Analog Flavor", static_cast<float>(step % 6));
                if (step % 5 == 4)
                    setPlain(*processor, "EQ Select", static_cast<float>(step % 3));

                Scoped_Allocation_Count allocations;
                Scoped_Lock_Count locks;
                playBlocks(*processor, host, prepared, blocksAfterSwitch(step));
                EXPECT_EQ(allocations.count(), 0u) << "switch " << step;
                EXPECT_EQ(locks.count(), 0u) << "switch " << step;
            }
        }
}

TEST(AnalogFlavorSwitch, switching_responses_while_playing_makes_no_system_call)
{
    if (!countsEveryAllocation())
        GTEST_SKIP() << "sanitizer runtimes make system calls of their own";

    for (const int rate : Bench_Rates)
        for (const int prepared : Bench_Block_Sizes)
        {
            auto processor = makeProcessor();
            prepare(*processor, rate, prepared);
            Host_Side host(prepared);
            playBlocks(*processor, host, prepared, 2);

            // Inside the trapped child the switches are parameter changes, as a host's automation makes them.
            std::string report;
            const auto outcome = runWithoutSystemCalls(
                [&]
                {
                    for (int step = 0; step < Flavor_Switches; ++step)
                    {
                        setPlain(*processor, "Analog Flavor", static_cast<float>(step % 6));
                        playBlocks(*processor, host, prepared, blocksAfterSwitch(step));
                    }
                },
                report);
            if (outcome == Trap_Outcome::Unavailable)
                GTEST_SKIP() << report;
            EXPECT_TRUE(outcome == Trap_Outcome::Clean) << rate << " Hz, prepared for " << prepared << ": " << report;
        }
}

// The trap itself: a callback that does make a system call is caught and named.
TEST(SystemCallTrap, catches_and_names_a_system_call)
{
    if (!countsEveryAllocation())
        GTEST_SKIP() << "sanitizer runtimes make system calls of their own";

    std::string report;
    const auto outcome = runWithoutSystemCalls([] { syscall(SYS_sched_yield); }, report);
    if (outcome == Trap_Outcome::Unavailable)
        GTEST_SKIP() << report;
    EXPECT_TRUE(outcome == Trap_Outcome::SystemCall);
    EXPECT_NE(report.find("sched_yield"), std::string::npos) << report;

    EXPECT_TRUE(runWithoutSystemCalls([] {}, report) == Trap_Outcome::Clean) << report;
}

// The benchmark's memory figures rest on this count.
TEST(HeapCounter, counts_the_blocks_of_every_thread_until_they_are_freed)
{
    if (!countsEveryAllocation())
        GTEST_SKIP() << "heap counting needs the plain (unsanitised) build";

    const std::size_t before = liveHeapBytes();
    void* block = nullptr;
    std::thread([&] { block = std::malloc(3'000'000); }).join();
    EXPECT_GE(liveHeapBytes() - before, 3'000'000u);
    EXPECT_LT(liveHeapBytes() - before, 3'200'000u);

    block = std::realloc(block, 5'000'000);
    EXPECT_GE(liveHeapBytes() - before, 5'000'000u);
    EXPECT_LT(liveHeapBytes() - before, 5'200'000u);

    std::free(block);
    EXPECT_LT(liveHeapBytes() - before, 100'000u);
}

TEST(LockCounter, counts_an_uncontended_lock_on_the_calling_thread_only)
{
    if (!countsLocks())
        GTEST_SKIP() << "lock counting needs the plain (unsanitised) build";

    juce::CriticalSection lock;
    Scoped_Lock_Count locks;
    {
        const juce::ScopedLock held(lock);
    }
    std::thread([&] { const juce::ScopedLock held(lock); }).join();
    EXPECT_EQ(locks.count(), 1u);
}

TEST(LockCounter, counts_the_c_library_random_functions_that_lock_without_pthreads)
{
    if (!countsLocks())
        GTEST_SKIP() << "lock counting needs the plain (unsanitised) build";

    Scoped_Lock_Count locks;
    std::srand(5);
    [[maybe_unused]] const int a = std::rand();
    srandom(5);
    [[maybe_unused]] const long b = random();
    EXPECT_EQ(locks.count(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Bench, Benchmark_Case, ::testing::ValuesIn(chainCases()),
                         [](const ::testing::TestParamInfo<Chain_Case>& test) { return std::string(test.param.name); });
} // namespace
