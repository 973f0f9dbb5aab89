export * from './days';
export * from './ScheduleItem';
export * from './Schedule';
export * from './requests';
export * from './ScheduleStore';
export { SchedulesServiceProvider } from './provider';
