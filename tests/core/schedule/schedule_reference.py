#!/usr/bin/env python3
"""Writes the reference values of schedule_test.cpp's ScheduleReference test: the schedule worked
out again from its published formulas, in Python's own IEEE doubles, without the program's code.
Run once by hand; the test holds its output as constants and never runs this.

    python3 tests/core/schedule/schedule_reference.py
"""
import math

state = 0


def next_random():
    global state
    state = (state * 214013 + 2531011) % 2**32
    return (state >> 16) & 0x7FFF


class Schedule:
    def __init__(self, seed):
        global state
        state = seed
        self.periods = [0.0] * 3
        self.from_colour = [0.0] * 3
        self.to_colour = [0.0, 1.0, 0.0]  # the scene starts its first cycle from pure green
        self.start_cycle()

    def start_cycle(self):
        self.angles = [0.0] * 3
        self.frame = 0.0
        for i in range(3):  # red target, x period, green target, y period, blue, z
            self.from_colour[i] = self.to_colour[i]
            self.to_colour[i] = next_random() / 32767.0
            self.periods[i] = math.floor(next_random() / 32767.0 * 30 + 10) * 25
        self.length = self.periods[0] * self.periods[1] * self.periods[2]
        for multiple in range(1, 1561):
            candidate = self.periods[0] * multiple
            if all(candidate % p == 0 for p in self.periods[1:]):
                self.length = candidate
                break

    def step(self):
        for i in range(3):
            self.angles[i] += 5 * math.sin(6.283185307179586 * self.frame / self.periods[i])
        self.frame += 1
        t = self.frame / self.length
        colour = [(self.to_colour[c] - self.from_colour[c]) * t + self.from_colour[c]
                  for c in range(3)]
        if self.frame == self.length:
            self.start_cycle()
        return colour


CASES = {879: [1, 2, 137, 1000], 75819: [1, 2, 137, 16499, 16500, 16501, 16637]}


def main():
    for seed, frames in CASES.items():
        schedule = Schedule(seed)
        print(f"    // seed {seed}: periods {schedule.periods}, cycle {schedule.length:.0f} frames")
        done = 0
        for frame in frames:
            while done < frame:
                colour = schedule.step()
                done += 1
            values = ", ".join(f"{v!r}" for v in schedule.angles + colour)
            print(f"    {{{seed}, {frame}, {{{values}}}}},")


if __name__ == "__main__":
    main()
