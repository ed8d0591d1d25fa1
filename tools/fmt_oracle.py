#!/usr/bin/env python3
"""Prints the C++ case tables of tests/unit/test_fmt.cpp from gfortran's output.

Each write case is a format text and its items; gfortran writes them and the
lines it produces become the expected lines. Each read case is a format
text, an input line and the kinds of the targets; gfortran reads them and
its values (or its failure) become the expected result. Run it after adding cases as
  tools/fmt_oracle.py > tests/unit/fmt_cases.inc
(the test itself does not need gfortran).
Items: ('i', n) integer, ('r', 'text') REAL literal, ('d', 'text') DOUBLE
PRECISION literal (Fortran exponent letter d), ('l', True/False), ('s', 'text').
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    ("('blkini: ',a6,' =',i6)", [('s', 'kpalet'), ('i', 2)]),
    ("('blkini: ',a6,' =',i6)", [('s', 'idm   '), ('i', -123456)]),
    ("('blkinl: ',a6,' =',l6)", [('s', 'smooth'), ('l', True)]),
    ("('blkinr: ',a6,' =',f11.4,' m')", [('s', 'botqq '), ('r', '0.5')]),
    ("(' j-th line of ipt array:'/(7(1x,10i1)))", [('i', i % 10) for i in range(75)]),
    ("(i5.3)", [('i', 7)]),
    ("(i5.3)", [('i', -7)]),
    ("(i3.0)", [('i', 0)]),
    ("(i3)", [('i', 1000)]),
    ("(i1)", [('i', -1)]),
    ("(i0)", [('i', -42)]),
    ("(3i4)", [('i', 1), ('i', -22), ('i', 333)]),
    ("(f5.2)", [('r', '0.125')]),
    ("(f5.2)", [('r', '0.375')]),
    ("(f5.2)", [('d', '2.675d0')]),
    ("(f5.2)", [('r', '-0.001')]),
    ("(f5.2)", [('r', '-0.0')]),
    ("(f5.1)", [('r', '-0.04')]),
    ("(f3.2)", [('r', '0.5')]),
    ("(f4.2)", [('r', '-0.5')]),
    ("(f3.2)", [('r', '-0.5')]),
    ("(f5.0)", [('r', '0.3')]),
    ("(f5.0)", [('r', '-0.3')]),
    ("(f3.0)", [('r', '2.5')]),
    ("(f3.0)", [('r', '3.5')]),
    ("(f4.1)", [('r', '9.96')]),
    ("(f4.3)", [('r', '0.0')]),
    ("(f0.2)", [('r', '0.5')]),
    ("(f8.3)", [('r', '1.0e10')]),
    ("(f8.3)", [('r', '123456.7')]),
    ("(f8.3)", [('r', '12345.67')]),
    ("(f8.3)", [('r', '-123.4567')]),
    ("(f8.3)", [('r', '-1234.567')]),
    ("(f8.3)", [('r', '9999.9999')]),
    ("(f8.3)", [('r', '1267650600228229401496703205376.0')]),
    ("(f12.4)", [('r', '0.1')]),
    ("(f20.15)", [('d', '0.1d0')]),
    ("(f10.3)", [('d', '1234567.8915d0')]),
    ("(e12.4)", [('r', '1234.5')]),
    ("(1pe12.4)", [('r', '1234.5')]),
    ("(2pe12.4)", [('r', '1234.5')]),
    ("(-1pe12.4)", [('r', '1234.5')]),
    ("(e12.4)", [('r', '0.0')]),
    ("(1pe12.4)", [('r', '0.0')]),
    ("(e12.4)", [('r', '-0.0')]),
    ("(e12.4)", [('r', '-1.0e-30')]),
    ("(e9.4)", [('r', '1234.5')]),
    ("(e10.4)", [('r', '1234.5')]),
    ("(e10.4)", [('r', '-1234.5')]),
    ("(e12.4)", [('d', '1.0d100')]),
    ("(e12.4)", [('d', '1.0d-100')]),
    ("(1pe12.4)", [('d', '1.0d-100')]),
    ("(e12.4e3)", [('d', '1.0d-100')]),
    ("(e15.4e1)", [('r', '1.0e-5')]),
    ("(e12.4e1)", [('r', '1.0e-15')]),
    ("(d12.4)", [('r', '1.0e-5')]),
    ("(e12.4)", [('r', '9.99996')]),
    ("(e10.2)", [('r', '0.125')]),
    ("(e7.1)", [('r', '1.0')]),
    ("(e6.1)", [('r', '1.0')]),
    ("(e5.1)", [('r', '1.0')]),
    ("(e14.6)", [('r', '1267650600228229401496703205376.0')]),
    ("(1p,e14.6)", [('r', '3.4028235e38')]),
    ("(g12.4)", [('r', '0.0')]),
    ("(g12.4)", [('r', '-0.0')]),
    ("(g12.4)", [('r', '1.0')]),
    ("(g12.4)", [('r', '0.09999')]),
    ("(g12.4)", [('r', '0.5')]),
    ("(g12.4)", [('r', '12345.0')]),
    ("(g12.4)", [('r', '9999.6')]),
    ("(g12.4)", [('r', '999.96')]),
    ("(g12.4)", [('r', '0.01')]),
    ("(g10.3)", [('r', '0.0001')]),
    ("(1pg12.4)", [('r', '1.0')]),
    ("(1pg12.4)", [('r', '12345.0')]),
    ("(g14.4e3)", [('r', '12.5')]),
    ("(g8.2)", [('i', 5)]),
    ("(g8.2)", [('l', True)]),
    ("(g8.2)", [('s', 'ab')]),
    ("(1p,f8.3,e12.4,f8.3)", [('r', '1.5'), ('r', '1.5'), ('r', '1.5')]),
    ("(f8.3,1pe12.4,f8.3)", [('r', '1.5'), ('r', '1.5'), ('r', '1.5')]),
    ("(1p,2e12.4)", [('r', '1.5'), ('r', '-1.5')]),
    ("(1pe12.4/f8.3)", [('r', '1.5'), ('r', '1.5')]),
    ("(-2p,f8.3)", [('r', '1234.5')]),
    ("(2p,f8.3)", [('r', '0.0015')]),
    ("(l6)", [('l', False)]),
    ("(a4)", [('s', 'abcdefg')]),
    ("(a8)", [('s', 'abc')]),
    ("(a,5x)", [('s', 'abc')]),
    ("(a,5x,a)", [('s', 'abc'), ('s', 'd')]),
    ("(a,t2,a)", [('s', 'abcdef'), ('s', 'X')]),
    ("(a,tl2,a)", [('s', 'abcdef'), ('s', 'X')]),
    ("(a,tr2,a)", [('s', 'ab'), ('s', 'X')]),
    ("(t10,a)", [('s', 'X')]),
    ("(3(i2,1x),i2)", [('i', n) for n in range(1, 10)]),
    ("('x',2(i2,'y'))", [('i', 1), ('i', 2), ('i', 3)]),
    ("('h',(i2,'y'),'z')", [('i', 1), ('i', 2), ('i', 3)]),
    ("(2(i2,'a'),2(i3,'b'),'c')", [('i', n) for n in range(1, 9)]),
    ("(i2,'a',i2,'b')", [('i', 1)]),
    ("(i2,:,'a',i2,'b')", [('i', 1)]),
    ("(2(i2,/),i3)", [('i', 1), ('i', 2), ('i', 3)]),
    ("(a/)", [('s', 'x')]),
    ("(//a)", [('s', 'x')]),
    ("(2/a)", [('s', 'x')]),
    ("(/ / 10x,'ERROR IN ZHOPEN (UNIT',i3.2,')  -' / 20x,'ONLY UNFORMATTED DIRECT ACCESS ALLOWED.' / /)", [('i', 7)]),
    ("(3habc,i2)", [('i', 5)]),
    ("('it''s',a)", [('s', '!')]),
    ("(\"say \"\"hi\"\"\",i2)", [('i', 5)]),
    ("(sp,i3,f5.1,ss,i3)", [('i', 5), ('r', '1.5'), ('i', 5)]),
    ("( 1x , i 4 , f 6 . 2 )", [('i', 12), ('r', '3.25')]),
    ("('none')", []),
    ("('a',i3,'b')", []),
    ("(2(1x,2(i1,'.')),'|')", [('i', n) for n in range(1, 8)]),
    ("(' ::',a8,i8,f8.1,f8.3,2i5,i9,1x,14a2)",
     [('s', 'u-vel.  '), ('i', 1200), ('d', '1826.25d0'), ('r', '25.5'), ('i', 57), ('i', 1), ('i', 2850)]
     + [('s', 'AB')] * 14),
    ("(/ a / a,1p,3e14.6 / a,1p,3e14.6 /)",
     [('s', 'range'), ('s', 'min'), ('r', '-1.5'), ('r', '0.0'), ('r', '3.25e-7'), ('s', 'max'), ('d', '1d10'),
      ('d', '-2.5d0'), ('d', '123456789.0d0')]),
    ("(5x,a6,'   calls =',i9,'   time =',f11.5,'   time/call =',f14.8)",
     [('s', 'getdat'), ('i', 3), ('d', '12.3456789d0'), ('d', '4.1152263d0')]),
    ("(/, A, 2I5, A, /)", [('s', 'size'), ('i', 150), ('i', -20), ('s', '.')]),
    ("(' contour interval in plot below is',1p,e9.1,6x,'min/max =',2e11.3,/)",
     [('r', '0.25'), ('r', '-12.5'), ('r', '1003.7')]),
    ("('   ',A3,I3.2,',',I5,'  ',I2.2,'Z  ')", [('s', 'JAN'), ('i', 5), ('i', 1999), ('i', 6)]),
    ("(' [',I2.2,'.',I1.1,'T]')", [('i', 7), ('i', 3)]),
    ("(1x,130a1)", [('s', c) for c in 'digits 0123'] ),
    ("(a,3f10.2)", [('s', 'bordplt - qlatlo,qlathi,qlatlon = '), ('r', '-80.0'), ('r', '90.0'), ('r', '10.0')]),
    ("(' color index',i4,'  <==> rgb combination',3f7.3)", [('i', 21), ('r', '1.0'), ('r', '0.5019608'), ('r', '0.0')]),
    ("(' ci ',F6.2    ,' deg')", [('r', '0.125')]),
    ("(1P,E12.4,I5,F8.3,A,L2)", [('r', '-3.75e-3'), ('i', 42), ('r', '2.0'), ('s', '|'), ('l', True)]),
]

READ_CASES = [
    ("(f6.2)", "  1234", ['r']),
    ("(f7.3)", "  12.34", ['r']),
    ("(1pf6.2)", "  1234", ['r']),
    ("(1pe6.2)", "  1234", ['r']),
    ("(1pe7.2)", "  1.5e2", ['r']),
    ("(1pe6.2)", "  15e2", ['r']),
    ("(-1pf6.2)", "  1234", ['r']),
    ("(2pe10.3)", "   12.5   ", ['r']),
    ("(f6.2)", " 1 2 3", ['r']),
    ("(f6.2)", "      ", ['r']),
    ("(f6.2)", " 1.5+3", ['r']),
    ("(e6.2)", " 1.5-3", ['r']),
    ("(e6.2)", " 1.5d3", ['r']),
    ("(e8.2)", " -1.5E+3", ['r']),
    ("(f4.2)", "  1.", ['r']),
    ("(f3.2)", "  .", ['r']),
    ("(f3.1)", "  -", ['r']),
    ("(f4.2)", " 12e", ['r']),
    ("(f2.0)", "1x", ['r']),
    ("(g6.2)", "  1234", ['r']),
    ("(1pg7.2)", "  1.5E2", ['r']),
    ("(1pg5.2)", "  1.5", ['r']),
    ("(f10.0)", "   0.1", ['d']),
    ("(e25.0)", "  1.0000000000000000001", ['d']),
    ("(i6)", " -12 4", ['i']),
    ("(i6)", "      ", ['i']),
    ("(i3)", "  +", ['i']),
    ("(i12)", " 3000000000", ['i']),
    ("(i4)", "12", ['i']),
    ("(2i2)", "1 2", ['i', 'i']),
    ("(i2,1x,i2)", "12345", ['i', 'i']),
    ("(t4,i2,tl4,i2)", "123456", ['i', 'i']),
    ("(i3)", " 1.", ['i']),
    ("(a)", "abcdefgh", ['s6']),
    ("(a8)", "abcdefgh", ['s6']),
    ("(a3)", "abcdefgh", ['s6']),
    ("(a)", "ab", ['s6']),
    ("(2x,a3,a)", "abcdefgh", ['s3', 's6']),
    ("(l3)", " .t", ['l']),
    ("(l3)", " F", ['l']),
    ("(l3)", "   ", ['l']),
    ("(l3)", " x", ['l']),
    ("(a6,1x,f8.3)", "botqq     2.500", ['s6', 'r']),
]


def read_case_program(n, fmt, line, kinds):
    decl = {'i': 'integer', 'r': 'real', 'd': 'double precision', 'l': 'logical',
            's6': 'character(len=6)', 's3': 'character(len=3)'}
    init = {'i': '-1', 'r': '-1.0', 'd': '-1.0d0', 'l': '.false.', 's6': "'??????'", 's3': "'???'"}
    out = {'i': "'(i0)'", 'r': "'(es16.8e2)'", 'd': "'(es25.16e3)'", 'l': "'(l1)'", 's6': "'(a)'",
           's3': "'(a)'"}
    body = ['subroutine rc%d' % n, '  integer :: ios', "  character(len=%d) :: line" % max(1, len(line))]
    names = ['v%d' % j for j in range(len(kinds))]
    for nm, k in zip(names, kinds):
        body.append('  %s :: %s' % (decl[k], nm))
    for nm, k in zip(names, kinds):
        body.append('  %s = %s' % (nm, init[k]))
    body.append("  line = '%s'" % line.replace("'", "''"))
    body.append("  read(line, '%s', iostat=ios) %s" % (fmt.replace("'", "''"), ', '.join(names)))
    body.append("  write(*,'(a)') '@@r%d'" % n)
    body.append("  if (ios /= 0) then")
    body.append("    write(*,'(a)') 'bad'")
    body.append("  else")
    for nm, k in zip(names, kinds):
        body.append("    write(*,%s) %s" % (out[k], nm))
    body.append("  end if")
    body.append('end subroutine')
    return body


def cpp_read_value(kind, text):
    text = text.strip() if kind[0] != 's' else text
    if kind == 'r':
        return text.replace('E', 'e') + 'f'
    if kind == 'd':
        return text.replace('E', 'e')
    if kind == 'l':
        return 'true' if text == 'T' else 'false'
    if kind[0] == 's':
        return cpp_string(text)
    return text


def fortran_value(kind, v):
    if kind == 'i':
        return str(v)
    if kind == 'r':
        return v if ('e' in v or '.' in v) else v + '.0'
    if kind == 'd':
        return v
    if kind == 'l':
        return '.true.' if v else '.false.'
    return "'" + v.replace("'", "''") + "'"


def cpp_value(kind, v):
    if kind == 'i':
        return str(v)
    if kind == 'r':
        return ('-' if v.startswith('-') else '') + v.lstrip('-') + 'f'
    if kind == 'd':
        return v.replace('d', 'e')
    if kind == 'l':
        return 'true' if v else 'false'
    return cpp_string(v)


def cpp_string(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    prog = ['program oracle']
    for n, (fmt, items) in enumerate(CASES):
        prog.append("  write(*,'(a)') '@@%d'" % n)
        args = ', '.join(fortran_value(k, v) for k, v in items)
        # Long format texts go through a character variable to dodge line limits.
        prog.append('  write(*,%s) %s' % ("'" + fmt.replace("'", "''") + "'", args))
    for n in range(len(READ_CASES)):
        prog.append('  call rc%d' % n)
    prog.append("  write(*,'(a)') '@@end'")
    prog.append('end program oracle')
    for n, (fmt, line, kinds) in enumerate(READ_CASES):
        prog += read_case_program(n, fmt, line, kinds)
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, 'o.f90')
        with open(src, 'w') as f:
            f.write('\n'.join(prog) + '\n')
        exe = os.path.join(d, 'o')
        subprocess.run(['gfortran', '-ffree-line-length-none', '-fno-range-check', src, '-o', exe], check=True)
        out = subprocess.run([exe], check=True, capture_output=True, text=True).stdout
    lines = out.split('\n')
    got = {}
    cur = None
    for line in lines:
        if line.startswith('@@'):
            cur = line[2:]
            got[cur] = []
        elif cur is not None:
            got[cur].append(line)
    sys.stdout.write('// Written by tools/fmt_oracle.py from gfortran\'s output: do not edit.\n')
    sys.stdout.write('// clang-format off\n#define FMT_WRITE_CASES \\\n')
    for n, (fmt, items) in enumerate(CASES):
        vals = ', '.join(cpp_value(k, v) for k, v in items)
        exp = ', '.join(cpp_string(s) for s in got[str(n)])
        sys.stdout.write('    {%s, {%s}, {%s}}, \\\n' % (cpp_string(fmt), vals, exp))
    sys.stdout.write('\n#define FMT_READ_CASES \\\n')
    for n, (fmt, line, kinds) in enumerate(READ_CASES):
        res = got['r%d' % n]
        ok = res != ['bad']
        vals = ', '.join(cpp_read_value(k, t) for k, t in zip(kinds, res)) if ok else ''
        sys.stdout.write('    {%s, %s, "%s", %s, {%s}}, \\\n' % (cpp_string(fmt), cpp_string(line), ' '.join(kinds),
                                                           'true' if ok else 'false', vals))
    sys.stdout.write('\n// clang-format on\n')


if __name__ == '__main__':
    main()
