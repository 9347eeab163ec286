#pragma once

// The closing lines of every benchmark: one per target, in the form
//   target <name>: <figure> (goal <goal>): met        (or "not met")
// collected while the benchmark runs and printed together at its end.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline std::string format(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The opening lines of every benchmark: what it measures, where its clock starts and stops, and
// what it runs beside (the reference's command, or the goal alone where nothing else does the
// same work).
inline void heading(const char *what, const char *clock, const char *reference)
{
    std::printf("%s\n  clock: %s\n  reference: %s\n\n", what, clock, reference);
    std::fflush(stdout);
}

class TargetLines
{
public:
    void add(const std::string &name, const std::string &figure, const std::string &goal, bool met)
    {
        m_lines.push_back({name, figure, goal, met});
    }

    // A target whose figure could not be measured in this run.
    void unmeasured(const std::string &name, const std::string &goal, const std::string &why)
    {
        m_lines.push_back({name, "not measured, " + why, goal, false});
    }

    void print() const
    {
        std::printf("\n");
        for (const Line &l : m_lines)
            std::printf("target %s: %s (goal %s): %s\n", l.name.c_str(), l.figure.c_str(), l.goal.c_str(),
                        l.met ? "met" : "not met");
        std::fflush(stdout);
    }

private:
    struct Line
    {
        std::string name, figure, goal;
        bool met;
    };
    std::vector<Line> m_lines;
};

} // namespace bench
