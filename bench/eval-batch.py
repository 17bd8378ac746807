#!/usr/bin/env python3
"""Many cudf-eval checks in one process.

Reads jobs from the file named on the command line ("-" for standard input),
one per line, tab-separated:

    ID  CRITERIA  PROBLEM  SOLUTION  [SOLUTION2]

and prints one line per job, tab-separated, in job order:

    ID  STATUS  COSTS  [VERDICT]

STATUS is "valid", "invalid", "FAIL" (the solver said FAIL) or "error" (then
COSTS holds the message); COSTS the cost vector, space-separated ("-" when empty); VERDICT,
with SOLUTION2, is cudf-eval's "better", "equal" or "worse" for SOLUTION
against SOLUTION2. Criteria that cudf-eval rejects give "error".

The evaluator is cudf-eval itself (CUDF_EVAL, default ../shared/tools/
cudf-eval beside the corpus), loaded as a module: a problem is parsed once
for all the jobs that follow it with the same problem and property names,
so jobs are best grouped by problem.
"""
import io
import os
import sys
import types


def load_evaluator():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.environ.get('CUDF_EVAL') or os.path.join(here, '..', '..', 'shared', 'tools',
                                                          'cudf-eval')
    module = types.ModuleType('cudf_eval')
    module.__file__ = path
    sys.modules['cudf_eval'] = module
    with open(path, encoding='utf-8') as source:
        exec(compile(source.read(), path, 'exec'), module.__dict__)
    return module


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: eval-batch.py JOBS\n')
        return 2
    ev = load_evaluator()
    jobs = sys.stdin if argv[1] == '-' else open(argv[1], encoding='utf-8')
    cached_key, cached = None, None
    for raw in jobs:
        fields = raw.rstrip('\n').split('\t')
        if len(fields) < 4:
            continue
        ident, criteria_text, problem, solution = fields[:4]
        second = fields[4] if len(fields) > 4 and fields[4] else None
        try:
            criteria = ev.parse_criteria(criteria_text)
            wanted = frozenset(p for cr in criteria for p in cr.props)
            if cached_key != (problem, wanted):
                cached = None  # one problem in memory at a time: full universes are large
                prob = ev.parse_problem(ev.read_input(problem, 'problem'), wanted)
                inst = ev.Installation([p for p in prob.packages if p.installed])
                cached_key, cached = (problem, wanted), (prob, inst)
            prob, inst = cached
            quiet = io.StringIO()
            first = ev.evaluate(prob, ev.load_doc(solution, 'solution', quiet), criteria, inst)
            verdict = ''
            if second is not None:
                other = ev.evaluate(prob, ev.load_doc(second, 'second solution', quiet), criteria,
                                    inst)
                verdict = ev.compare(first, other)
        except ev.CudfError as e:
            print('%s\terror\t%s' % (ident, e), flush=True)
            continue
        status = 'FAIL' if first.failed else ('valid' if first.valid else 'invalid')
        costs = ' '.join(str(c) for c in (first.costs or [])) or '-'
        print('\t'.join([ident, status, costs] + ([verdict] if verdict else [])), flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
