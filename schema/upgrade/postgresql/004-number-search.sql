-- Indexes for the card picker's prefix search on card numbers and serials.
create index if not exists ix_t_fkb_tjkh_lower on t_fkb (lower(tjkh) text_pattern_ops);
create index if not exists ix_t_fkb_kbh_lower on t_fkb (lower(kbh) text_pattern_ops);
delete from schema_version;
insert into schema_version (version) values (4);
