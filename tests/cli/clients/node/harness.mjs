// What every client script does around its steps: a failure names the script and the step, removes the script's
// project if it has one, and ends the run; a hang is a failure, not a wait without end.
import { rmSync } from 'node:fs';

export function harness(name, root = null) {
  const fail = (message) => {
    console.error(`node ${name}: ${message}`);
    if (root) rmSync(root, { recursive: true, force: true });
    process.exit(1);
  };
  const expect = (holds, what) => {
    if (!holds) fail(what);
  };
  const limit = setTimeout(() => fail('no answer within the limit'), 60000);
  return { fail, expect, limit };
}
