import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfigRepository } from './config';
import { ConsoleLogDriver, LogManager, NullLogDriver, StackLogDriver } from './log';
import { TrestleError } from './errors';
import { deferredLog } from './providers';

afterEach(() => vi.restoreAllMocks());

describe('LogManager', () => {
  it('writes to the console at the info level without logging keys', () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    LogManager.fromConfig(new ConfigRepository()).info('hello');
    expect(info).toHaveBeenCalledExactlyOnceWith('hello');
  });

  it('filters by the console level and passes a context only when given', () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const log = LogManager.fromConfig(new ConfigRepository({ logging: { drivers: { console: { level: 'warn' } } } }));
    log.info('dropped');
    log.error('kept', { id: 1 });
    expect(info).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledExactlyOnceWith('kept', { id: 1 });
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {});
    new ConsoleLogDriver('verbose').debug('all through');
    expect(debug).toHaveBeenCalledOnce();
  });

  it('refuses an unknown driver and keeps the active one', () => {
    const log = LogManager.fromConfig(new ConfigRepository());
    expect(() => log.use('file')).toThrow('Log driver [file] is not defined.');
    expect(log.active).toBe('console');
    log.use('null');
    expect(log.active).toBe('null');
    expect(log.resolve('null')).toBeInstanceOf(NullLogDriver);
  });

  it('writes each entry once through a stack of console and null', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const log = LogManager.fromConfig(
      new ConfigRepository({ logging: { default: 'stack', drivers: { stack: { drivers: ['console', 'null'] } } } }),
    );
    log.warn('once');
    expect(warn).toHaveBeenCalledOnce();
  });

  it('keeps a stack going past a failing member', () => {
    const failing = { debug() {}, info() {}, warn() {}, error: () => { throw new Error('down'); } };
    const after = { ...new NullLogDriver(), debug() {}, info() {}, warn() {}, error: vi.fn() };
    new StackLogDriver([failing, after]).error('message');
    expect(after.error).toHaveBeenCalledOnce();
  });

  it('uses a custom creator once and the first ready driver as default', () => {
    const creator = vi.fn(() => new NullLogDriver());
    const log = new LogManager({ first: new NullLogDriver() }, 'absent');
    expect(log.active).toBe('first');
    log.extend('custom', creator).use('custom').info('x');
    log.info('y');
    expect(creator).toHaveBeenCalledOnce();
  });
});

describe('TrestleError', () => {
  it('wraps an error with its message, cause and stack', () => {
    const inner = new Error('inner failure');
    const wrapped = new TrestleError(inner, 'view', { componentStack: 'at X' });
    expect(wrapped).toMatchObject({ name: 'TrestleError', message: 'inner failure', cause: inner, source: 'view' });
    expect(wrapped.stack).toBe(inner.stack);
    expect(wrapped.errorInfo).toEqual({ componentStack: 'at X' });
    expect(TrestleError.label).toBe('error');
  });

  it('wraps a plain text as its message', () => {
    expect(new TrestleError('just text').message).toBe('just text');
  });
});

describe('the window log', () => {
  it('writes the entries made before its drivers load, in order, through the configured driver', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    const log = deferredLog(new ConfigRepository({ logging: { drivers: { console: { level: 'warn' } } } }));
    log.warn('first');
    log.info('dropped');
    log.warn('second', { id: 1 });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(2));
    expect(warn.mock.calls).toEqual([['first'], ['second', { id: 1 }]]);
    expect(info).not.toHaveBeenCalled();
  });
});
