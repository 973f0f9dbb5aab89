// A row of tabs in a rounded track; the chosen one on the accent colour, in capitals.
export interface SegmentedTabsProps<T extends string> {
  values: readonly T[];
  value: T;
  onChange: (value: T) => void;
  label?: string;
  className?: string;
}

export function SegmentedTabs<T extends string>({ values, value, onChange, label = 'Options', className = '' }: SegmentedTabsProps<T>) {
  return (
    <div role="tablist" aria-label={label} className={`flex rounded-full bg-light-gray p-1 dark:bg-darker-gray ${className}`}>
      {values.map((each) => (
        <button
          key={each}
          type="button"
          role="tab"
          aria-selected={each === value}
          onClick={() => onChange(each)}
          // Dark on the accent: white on it is too faint to read.
          className={`flex-1 rounded-full px-3 py-1 text-xs font-bold uppercase tracking-wide ${each === value ? 'bg-orange text-dark' : 'text-dark dark:text-light'}`}
        >
          {each}
        </button>
      ))}
    </div>
  );
}
