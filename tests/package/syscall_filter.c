/* Runs a program under a system call filter of the kind systemd sets up for a unit's
 * SystemCallFilter= allow list: the program and everything it starts may make only the system
 * calls of syscall_allowed.h, and only with the native (x86-64) calling convention; any other
 * call fails with FILTER_ERRNO (the unit's SystemCallErrorNumber=). install_test writes
 * syscall_allowed.h from the installed unit and builds this beside it.
 * The caller has set no-new-privileges (NoNewPrivileges=yes), which the kernel asks of a process
 * without CAP_SYS_ADMIN that installs a filter.
 * Usage: syscall_filter <program> [<argument>...] */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

/* One entry per allowed call, "SYS_name," where the headers know the name. FILTER_ERRNO comes
 * from the command line of the build. */
static const unsigned int allowed[] = {
#include "syscall_allowed.h"
};

#define COUNT (sizeof allowed / sizeof allowed[0])

int main(int argc, char** argv) {
  /* Two instructions a call (compare, allow), as a jump reaches at most 255 instructions. */
  static struct sock_filter program[5 + 2 * COUNT];
  const unsigned int refuse = SECCOMP_RET_ERRNO | (FILTER_ERRNO & SECCOMP_RET_DATA);
  size_t n = 0;
  if (argc < 2) {
    fprintf(stderr, "usage: syscall_filter <program> [<argument>...]\n");
    return 2;
  }
  program[n++] =
      (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch));
  program[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0);
  program[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, refuse);
  /* x32 calls carry a bit above every native number, so none of them is allowed below. */
  program[n++] =
      (struct sock_filter)BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr));
  for (size_t i = 0; i < COUNT; ++i) {
    program[n++] = (struct sock_filter)BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, allowed[i], 0, 1);
    program[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  }
  program[n++] = (struct sock_filter)BPF_STMT(BPF_RET | BPF_K, refuse);
  struct sock_fprog filter = {.len = (unsigned short)n, .filter = program};
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    perror("syscall_filter: the filter cannot be set");
    return 126;
  }
  execv(argv[1], argv + 1);
  perror("syscall_filter: the program cannot be started");
  return 127;
}
