/* Prints the machine name of uname(2), as `uname -m` does, with nothing but
 * the system calls themselves: built for ARMv6 (or AArch64) without the C
 * library, whose armhf build is ARMv7 code and stops at once on an ARMv6
 * processor. Under qemu-user this names the processor model qemu was given. */
#include <sys/syscall.h>
#include <sys/utsname.h>

static long systemCall(long number, long first, long second, long third)
{
#if defined(__aarch64__)
    register long x0 __asm__("x0") = first;
    register long x1 __asm__("x1") = second;
    register long x2 __asm__("x2") = third;
    register long x8 __asm__("x8") = number;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x1), "r"(x2), "r"(x8) : "memory");
    return x0;
#else
    register long r0 __asm__("r0") = first;
    register long r1 __asm__("r1") = second;
    register long r2 __asm__("r2") = third;
    register long r7 __asm__("r7") = number;
    __asm__ volatile("svc 0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
    return r0;
#endif
}

void _start(void)
{
    static struct utsname names;
    long status = systemCall(SYS_uname, (long)&names, 0, 0) == 0 ? 0 : 1;
    unsigned long length = 0;
    while (length + 1 < sizeof names.machine && names.machine[length] != '\0') {
        ++length;
    }
    names.machine[length] = '\n';
    systemCall(SYS_write, 1, (long)names.machine, (long)length + 1);
    systemCall(SYS_exit, status, 0, 0);
    for (;;) {}
}
