// The scene's arithmetic is IEEE double precision. The 32-bit program computes on the x87 unit
// (the Windows 9x family's processors may have nothing else), which MinGW's start-up leaves at
// 64-bit precision: every intermediate result then keeps more bits than a double, and colours and
// angles come out different in the last bit from the 64-bit and Linux programs. Rounding every
// operation to 53 bits makes the x87 compute exactly as double arithmetic does. Called first
// thing, before anything is computed. The x86-64 program computes doubles in SSE2 registers.
#pragma once

inline void UseDoublePrecision() {
#if defined(__i386__)
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<unsigned short>((control & ~0x0300) | 0x0200);  // precision: 53 bits
    __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}
