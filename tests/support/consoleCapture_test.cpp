// The console capture that the thread tests read: lines printed by several threads at once
// arrive whole, each thread's lines in its own order.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "consoleCapture.h"

TEST(consoleCapture, LinesOfThreadsPrintingAtOnceStayWholeAndInOrder) {
    constexpr int kThreads = 4, kLines = 2000;
    std::string text;
    {
        testsupport::consoleCapture capture;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                // Text and end of line are separate writes, as in the workers' own lines.
                for (int i = 0; i < kLines; ++i) std::cout << "thread " << t << " line " << i << std::endl;
            });
        std::cout << "Start Thread" << std::endl;
        for (std::thread& th : threads) th.join();
        std::cout << "unfinished";
        text = capture.text();
        EXPECT_TRUE(capture.contains("Start Thread\n"));
    }
    std::istringstream in(text);
    std::vector<int> next(kThreads, 0);
    int others = 0;
    for (std::string line; std::getline(in, line);) {
        int t = -1, i = -1;
        char rest = 0;
        if (std::sscanf(line.c_str(), "thread %d line %d%c", &t, &i, &rest) == 2 && t >= 0 && t < kThreads) {
            EXPECT_EQ(i, next[t]) << "thread " << t;
            next[t] = i + 1;
        } else {
            EXPECT_TRUE(line == "Start Thread" || line == "unfinished") << "broken line: " << line;
            ++others;
        }
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << t;
    EXPECT_EQ(others, 2);
    EXPECT_EQ(text.substr(text.size() - 10), "unfinished") << "a line without its end is kept";
}
