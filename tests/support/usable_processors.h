#pragma once

namespace test_support {

// The processors this process may run on (its affinity mask), at least one.
// A test that sizes its load by the machine uses this: a run held to two of
// eight processors (taskset, a container's CPU set) has two to share, and
// std::thread::hardware_concurrency() would still count eight.
unsigned usableProcessors();

} // namespace test_support
