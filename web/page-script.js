// page script template (placeholder)
