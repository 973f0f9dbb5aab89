import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Scheduler } from './scheduler';

const HOUR = 3600000;
let scheduler: Scheduler;
let warnings: ReturnType<typeof vi.spyOn>;

/** Advances the clock and runs one pass per elapsed second, as the ticker does. */
function tick(ms: number) {
  for (let elapsed = 0; elapsed < ms; elapsed += 1000) {
    vi.advanceTimersByTime(1000);
    scheduler.run();
  }
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2025-01-06T08:00:00Z') });
  scheduler = new Scheduler();
  warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  warnings.mockRestore();
});

describe('Scheduler timing', () => {
  it('runs a daily task at the first tick and again a day after that test', () => {
    const handler = vi.fn();
    scheduler.task('daily', handler).immediately().every(24, 'hours');
    tick(1000);
    expect(handler).toHaveBeenCalledTimes(1);
    tick(24 * HOUR - 1000);
    expect(handler).toHaveBeenCalledTimes(1);
    tick(1000);
    expect(handler).toHaveBeenCalledTimes(2);
  });

  it('runs a once task at the first tick after its condition holds, and never again', () => {
    const handler = vi.fn();
    const start = Date.now();
    scheduler.do(handler).when(() => Date.now() - start >= 10000);
    tick(9000);
    expect(handler).not.toHaveBeenCalled();
    tick(1000);
    expect(handler).toHaveBeenCalledOnce();
    tick(5000);
    expect(handler).toHaveBeenCalledOnce();
    expect(scheduler.tasks.size).toBe(0);
  });

  it('waits a whole interval after a recurring test whose condition failed', () => {
    const handler = vi.fn();
    let ready = false;
    scheduler.do(handler).every(1, 'hours').when(() => ready);
    tick(1000);
    ready = true;
    tick(HOUR - 1000);
    expect(handler).not.toHaveBeenCalled();
    tick(1000);
    expect(handler).toHaveBeenCalledOnce();
  });

  it('delays the first test by an amount or until a date', () => {
    const delayed = vi.fn();
    const dated = vi.fn();
    const condition = vi.fn(() => true);
    scheduler.do(delayed).in(5, 'minutes').when(condition);
    scheduler.do(dated).in(new Date(Date.now() + 2000));
    tick(2000);
    expect(dated).toHaveBeenCalledOnce();
    tick(5 * 60000 - 3000);
    expect(condition).not.toHaveBeenCalled();
    tick(1000);
    expect(delayed).toHaveBeenCalledOnce();
  });

  it.each([
    [true, '=', true, 1],
    [false, '=', true, 0],
    [1, '==', '1', 1],
    [1, '===', '1', 0],
    [3, '>', 2, 1],
    [3, '<>', 3, 0],
    [3, '~', 3, 0],
  ])('when(%j %s %j)', (source, operator, value, runs) => {
    const handler = vi.fn();
    scheduler.do(handler).when(source, operator, value);
    scheduler.run();
    expect(handler).toHaveBeenCalledTimes(runs);
  });

  it('unless negates its condition', () => {
    const handler = vi.fn();
    scheduler.do(handler).unless(() => false);
    scheduler.do(handler).unless(true);
    scheduler.run();
    expect(handler).toHaveBeenCalledOnce();
  });
});

describe('Scheduler names, tags and failures', () => {
  it('replaces a task registered twice under one name, with one warning', () => {
    const first = vi.fn();
    const second = vi.fn();
    scheduler.task('x', first);
    scheduler.task('x', second);
    expect(warnings).toHaveBeenCalledExactlyOnceWith('Scheduler: task "x" already registered — overwriting');
    scheduler.run();
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
    scheduler.task('x', second).every(1, 'seconds');
    scheduler.cancel('x');
    expect(scheduler.tasks.size).toBe(0);
    scheduler.cancel('never-registered');
  });

  it('refuses a named task without a handler', () => {
    expect(() => scheduler.task('x')).toThrow('Scheduler: task "x" was registered without a handler');
    expect(scheduler.tasks.size).toBe(0);
  });

  it('reports a throwing handler and carries on with the other tasks', () => {
    const error = new Error('broken');
    const after = vi.fn();
    scheduler.task('x', () => {
      throw error;
    }).every(1, 'seconds');
    scheduler.do(() => {
      throw error;
    });
    scheduler.do(after);
    scheduler.run();
    expect(warnings.mock.calls).toEqual([
      ['Scheduler: task "x" threw —', error],
      ['Scheduler: task "(anonymous)" threw —', error],
    ]);
    expect(after).toHaveBeenCalledOnce();
    expect([...scheduler.tasks].map((task) => task.taskName)).toEqual(['x']);
  });

  it('does not let a throwing condition stop the pass', () => {
    const after = vi.fn();
    scheduler.do(vi.fn()).when(() => {
      throw new Error('condition');
    });
    scheduler.do(after);
    scheduler.run();
    expect(after).toHaveBeenCalledOnce();
    expect(scheduler.tasks.size).toBe(1);
  });

  it('cancels only the tasks bearing a tag', () => {
    scheduler.do(vi.fn()).tag('prompts').every(1, 'hours');
    scheduler.do(vi.fn()).tag('prompts').every(1, 'hours');
    const kept = scheduler.do(vi.fn()).tag('updates').every(1, 'hours');
    scheduler.cancelTag('prompts');
    expect([...scheduler.tasks]).toEqual([kept]);
  });

  it('refuses an unknown time unit', () => {
    expect(() => scheduler.do(vi.fn()).every(1, 'days' as never)).toThrow('Unknown time unit "days".');
  });
});
