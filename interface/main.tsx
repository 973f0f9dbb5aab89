document.getElementById('root')!.textContent = 'Scrollwick';
