#pragma once

// A timer's ticks counted against a setting: the work is due at the first
// tick after the count passed the limit, and the count starts again from
// nought. A limit read at every tick takes a changed setting at once.
class TickCount
{
public:
    explicit TickCount(int start = 0) : m_count(start) {}

    bool due(int limit)
    {
        if (++m_count <= limit)
            return false;
        m_count = 0;
        return true;
    }
    void restart(int from = 0) { m_count = from; }

private:
    int m_count;
};
