# int GuardedCall(void (*body)(void*), void* context)
# Calls body(context) inside a frame whose exception handler is GuardExceptionHandler. Returns 0
# when body returns, 1 when the handler unwound an exception back to GuardedCallHandled.
        .text
        .globl  GuardedCall
        .globl  GuardedCallHandled
        .def    GuardedCall; .scl 2; .type 32; .endef
        .seh_proc GuardedCall
GuardedCall:
        pushq   %rbp
        .seh_pushreg %rbp
        movq    %rsp, %rbp
        .seh_setframe %rbp, 0
        subq    $32, %rsp
        .seh_stackalloc 32
        .seh_endprologue
        movq    %rcx, %rax
        movq    %rdx, %rcx
        call    *%rax
        xorl    %eax, %eax
        jmp     1f
GuardedCallHandled:
        movl    $1, %eax
1:
        leaq    0(%rbp), %rsp
        popq    %rbp
        ret
        .seh_handler GuardExceptionHandler, @except
        .seh_endproc
