export const TIME_UNITS = {
  milliseconds: 1,
  seconds: 1000,
  minutes: 60000,
  hours: 3600000,
} as const;

export type TimeUnit = keyof typeof TIME_UNITS;
export type Operator = '===' | '!==' | '==' | '=' | '!=' | '<>' | '>' | '<' | '>=' | '<=';

interface Condition {
  source: unknown;
  operator: string;
  value: unknown;
  negated: boolean;
}

function compare(left: unknown, operator: string, right: unknown): boolean {
  /* eslint-disable eqeqeq */
  switch (operator) {
    case '===':
      return left === right;
    case '!==':
      return left !== right;
    case '==':
    case '=':
      return left == right;
    case '!=':
    case '<>':
      return left != right;
    case '>':
      return (left as number) > (right as number);
    case '<':
      return (left as number) < (right as number);
    case '>=':
      return (left as number) >= (right as number);
    case '<=':
      return (left as number) <= (right as number);
    default:
      return false;
  }
  /* eslint-enable eqeqeq */
}

function unitFactor(unit: TimeUnit): number {
  const factor = TIME_UNITS[unit];
  if (factor === undefined) throw new Error(`Unknown time unit "${String(unit)}".`);
  return factor;
}

export class ScheduledTask {
  conditions: Condition[] = [];
  startAt: number = Date.now();
  interval = 0;
  lastTick: number | null = null;
  isOnce = true;
  taskName: string | null = null;
  taskTag: string | null = null;

  constructor(public handler: () => unknown) {}

  once(): this {
    this.isOnce = true;
    return this;
  }

  name(name: string): this {
    this.taskName = name;
    return this;
  }

  tag(tag: string): this {
    this.taskTag = tag;
    return this;
  }

  /** Delays the first test: by an amount of a unit, or until a date or an epoch-milliseconds instant. */
  in(amount: number | Date | { epochMilliseconds: number }, unit: TimeUnit = 'milliseconds'): this {
    if (amount instanceof Date) this.startAt = amount.getTime();
    else if (typeof amount === 'object' && amount !== null) this.startAt = amount.epochMilliseconds;
    else this.startAt = Date.now() + amount * unitFactor(unit);
    return this;
  }

  immediately(): this {
    this.startAt = Date.now();
    return this;
  }

  every(amount: number, unit: TimeUnit = 'milliseconds'): this {
    this.interval = amount * unitFactor(unit);
    this.isOnce = false;
    return this;
  }

  when(source: unknown, operator: Operator | string = '=', value: unknown = true): this {
    this.conditions.push({ source, operator, value, negated: false });
    return this;
  }

  unless(source: unknown, operator: Operator | string = '=', value: unknown = true): this {
    this.conditions.push({ source, operator, value, negated: true });
    return this;
  }

  /** Tests the task at `now`; answers whether it is finished and leaves the scheduler. */
  test(now: number): boolean {
    if (now < this.startAt) return false;
    if (this.interval > 0 && this.lastTick !== null && now - this.lastTick < this.interval) return false;
    // Set before the conditions are evaluated: a recurring task's interval counts from its last test.
    this.lastTick = now;
    try {
      for (const condition of this.conditions) {
        const actual = typeof condition.source === 'function' ? (condition.source as () => unknown)() : condition.source;
        const holds = compare(actual, condition.operator, condition.value);
        if (holds === condition.negated) return false;
      }
    } catch (error) {
      // A failing condition must not end the pass for the tasks after it; it counts as not holding.
      console.warn(`Scheduler: task "${this.taskName ?? '(anonymous)'}" threw —`, error);
      return false;
    }
    try {
      this.handler();
    } catch (error) {
      console.warn(`Scheduler: task "${this.taskName ?? '(anonymous)'}" threw —`, error);
    }
    return this.isOnce;
  }
}

export class Scheduler {
  static readonly key = 'Scheduler';
  tasks = new Set<ScheduledTask>();
  named = new Map<string, ScheduledTask>();

  do(handler: () => unknown): ScheduledTask {
    const task = new ScheduledTask(handler);
    this.tasks.add(task);
    return task;
  }

  task(nameOrHandler: string | (() => unknown), handler?: () => unknown): ScheduledTask {
    if (typeof nameOrHandler === 'function') return this.do(nameOrHandler);
    const name = nameOrHandler;
    if (typeof handler !== 'function') throw new Error(`Scheduler: task "${name}" was registered without a handler`);
    const existing = this.named.get(name);
    if (existing) {
      console.warn(`Scheduler: task "${name}" already registered — overwriting`);
      this.remove(existing);
    }
    const task = this.do(handler).name(name);
    this.named.set(name, task);
    return task;
  }

  remove(task: ScheduledTask): void {
    this.tasks.delete(task);
    if (task.taskName !== null && this.named.get(task.taskName) === task) this.named.delete(task.taskName);
  }

  cancel(taskOrName: ScheduledTask | string): void {
    const task = typeof taskOrName === 'string' ? this.named.get(taskOrName) : taskOrName;
    if (task) this.remove(task);
  }

  cancelTag(tag: string): void {
    for (const task of [...this.tasks]) if (task.taskTag === tag) this.remove(task);
  }

  /** One pass: tests every task in the order added, then removes those that finished. */
  run(now: number = Date.now()): void {
    const finished: ScheduledTask[] = [];
    for (const task of [...this.tasks]) {
      if (task.test(now)) finished.push(task);
    }
    for (const task of finished) this.remove(task);
  }
}
